package com.vorn.halden.kx3;

import java.io.ByteArrayOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;
import java.util.ArrayList;
import java.util.List;

/**
 * The agent's message file: one record per line, "date^identifier^source^text".
 * The limits are applied once, when the file is opened, by rewriting it
 * through a temporary file and an atomic rename; after that records are only
 * appended, each with a single write, so readers that hold the file open see
 * every new record whole.
 */
final class MessageLog implements AutoCloseable {
    private static final long MILLIS_PER_DAY = 24L * 60 * 60 * 1000;

    private final Path file;
    private FileOutputStream out;

    MessageLog(Path file) {
        this.file = file;
    }

    Path file() {
        return file;
    }

    /**
     * Drops records older than expiryDays and all but the newest maxMessages
     * records (0 or less: no limit), ends a last line cut short by a crash,
     * and opens the file for appending, creating it when missing.
     */
    synchronized void open(int expiryDays, int maxMessages, long nowMillis) throws IOException {
        try {
            RegularFile.check(file, "message file");
        } catch (NoSuchFileException e) {
            // created below
        }
        applyLimits(expiryDays, maxMessages, nowMillis);
        out = new FileOutputStream(file.toFile(), true);
    }

    /** Appends one record with a single write; the text is kept on one line. */
    synchronized void append(String identifier, String source, String text, long nowMillis) throws IOException {
        if (out == null) {
            throw new IOException("message file " + file + " is not open");
        }
        String line = timestamp(nowMillis) + "^" + oneLine(identifier) + "^" + oneLine(source) + "^"
                + oneLine(text) + "\n";
        out.write(line.getBytes(StandardCharsets.UTF_8));
        out.flush();
    }

    @Override
    public synchronized void close() throws IOException {
        if (out != null) {
            out.close();
            out = null;
        }
    }

    /**
     * The agent's 16-character timestamp CYYMMDDHHMMSSmmm in local time: three
     * digits of years since 1900, then month, day, hour, minute, second and
     * milliseconds.
     */
    static String timestamp(long millis) {
        LocalDateTime t = LocalDateTime.ofInstant(Instant.ofEpochMilli(millis), ZoneId.systemDefault());
        int years = Math.floorMod(t.getYear() - 1900, 1000);
        return String.format("%03d%02d%02d%02d%02d%02d%03d", years, t.getMonthValue(), t.getDayOfMonth(),
                t.getHour(), t.getMinute(), t.getSecond(), t.getNano() / 1_000_000);
    }

    /** The time of a record's timestamp in milliseconds, or -1 when the line has none. */
    static long parseTimestamp(byte[] line) {
        if (line.length < 16) {
            return -1;
        }
        int[] digits = new int[16];
        for (int i = 0; i < 16; i++) {
            int d = line[i] - '0';
            if (d < 0 || d > 9) {
                return -1;
            }
            digits[i] = d;
        }
        try {
            LocalDateTime t = LocalDateTime.of(1900 + number(digits, 0, 3), number(digits, 3, 2),
                    number(digits, 5, 2), number(digits, 7, 2), number(digits, 9, 2), number(digits, 11, 2),
                    number(digits, 13, 3) * 1_000_000);
            return t.atZone(ZoneId.systemDefault()).toInstant().toEpochMilli();
        } catch (java.time.DateTimeException e) {
            return -1;
        }
    }

    private static int number(int[] digits, int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; i++) {
            n = n * 10 + digits[i];
        }
        return n;
    }

    private static String oneLine(String text) {
        if (text == null) {
            return "";
        }
        return text.replace('\r', ' ').replace('\n', ' ');
    }

    private void applyLimits(int expiryDays, int maxMessages, long nowMillis) throws IOException {
        byte[] content;
        try {
            content = Files.readAllBytes(file);
        } catch (NoSuchFileException e) {
            return;
        }
        if (content.length == 0) {
            return;
        }
        boolean unterminated = content[content.length - 1] != '\n';
        List<byte[]> lines = splitLines(content);
        List<byte[]> kept = lines;
        if (expiryDays > 0) {
            long oldest = nowMillis - expiryDays * MILLIS_PER_DAY;
            kept = new ArrayList<>(lines.size());
            for (byte[] line : lines) {
                long when = parseTimestamp(line);
                // A line without a readable date is kept: it cannot be judged
                // old, and dropping it would lose whatever it says.
                if (when < 0 || when >= oldest) {
                    kept.add(line);
                }
            }
        }
        if (maxMessages > 0 && kept.size() > maxMessages) {
            kept = kept.subList(kept.size() - maxMessages, kept.size());
        }
        if (kept.size() == lines.size()) {
            if (unterminated) {
                try (FileOutputStream end = new FileOutputStream(file.toFile(), true)) {
                    end.write('\n');
                }
            }
            return;
        }
        ByteArrayOutputStream rewritten = new ByteArrayOutputStream(content.length);
        for (byte[] line : kept) {
            rewritten.write(line);
            rewritten.write('\n');
        }
        Path temporary = file.resolveSibling(file.getFileName() + ".tmp");
        Files.write(temporary, rewritten.toByteArray());
        Files.move(temporary, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
    }

    private static List<byte[]> splitLines(byte[] content) {
        List<byte[]> lines = new ArrayList<>();
        int start = 0;
        for (int i = 0; i < content.length; i++) {
            if (content[i] == '\n') {
                lines.add(java.util.Arrays.copyOfRange(content, start, i));
                start = i + 1;
            }
        }
        if (start < content.length) {
            lines.add(java.util.Arrays.copyOfRange(content, start, content.length));
        }
        return lines;
    }
}
