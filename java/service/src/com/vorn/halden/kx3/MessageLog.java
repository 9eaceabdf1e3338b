package com.vorn.halden.kx3;

import java.io.BufferedOutputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.time.Instant;
import java.time.LocalDateTime;
import java.time.ZoneId;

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

    /**
     * Applies the limits in two streaming passes, so memory does not grow
     * with the file: the first counts the records the expiry keeps, the
     * second copies the kept ones past the oldest surplus to the temporary
     * file. Only the first 16 bytes of a line (its date) are ever held.
     */
    private void applyLimits(int expiryDays, int maxMessages, long nowMillis) throws IOException {
        long oldest = expiryDays > 0 ? nowMillis - expiryDays * MILLIS_PER_DAY : Long.MIN_VALUE;
        long[] counts = {0, 0}; // lines, lines not expired
        boolean unterminated;
        try (LineScanner lines = new LineScanner(RegularFile.open(file, "message file"))) {
            while (lines.next()) {
                counts[0]++;
                if (!expired(lines.head(), oldest)) {
                    counts[1]++;
                }
                lines.skipRest();
            }
            unterminated = lines.unterminated();
        } catch (NoSuchFileException e) {
            return;
        }
        long surplus = maxMessages > 0 ? Math.max(0, counts[1] - maxMessages) : 0;
        if (counts[1] == counts[0] && surplus == 0) {
            if (unterminated) {
                try (FileOutputStream end = new FileOutputStream(file.toFile(), true)) {
                    end.write('\n');
                }
            }
            return;
        }
        Path temporary = file.resolveSibling(file.getFileName() + ".tmp");
        try (LineScanner lines = new LineScanner(RegularFile.open(file, "message file"));
                OutputStream out = new BufferedOutputStream(Files.newOutputStream(temporary), 1 << 16)) {
            while (lines.next()) {
                if (expired(lines.head(), oldest) || surplus-- > 0) {
                    lines.skipRest();
                } else {
                    lines.copyRest(out);
                    out.write('\n');
                }
            }
        }
        Files.move(temporary, file, StandardCopyOption.ATOMIC_MOVE, StandardCopyOption.REPLACE_EXISTING);
    }

    /** A line without a readable date is never expired: it cannot be judged old, and dropping it would lose it. */
    private static boolean expired(byte[] head, long oldest) {
        long when = parseTimestamp(head);
        return when >= 0 && when < oldest;
    }

    /** Reads a file line by line holding only the first 16 bytes of each line and one buffer. */
    private static final class LineScanner implements AutoCloseable {
        private final InputStream in;
        private final byte[] buffer = new byte[1 << 16];
        private int position;
        private int limit;
        private final byte[] start = new byte[16];
        private int headLength;
        private boolean atEnd;
        private boolean lineEnded;
        private byte last = '\n';

        LineScanner(InputStream in) {
            this.in = in;
        }

        /** Moves to the next line; false at the end of the file. */
        boolean next() throws IOException {
            int n = 0;
            lineEnded = false;
            while (n < start.length && fill()) {
                byte b = buffer[position++];
                if (b == '\n') {
                    lineEnded = true;
                    break;
                }
                start[n++] = b;
            }
            if (n == 0 && !lineEnded) {
                return false;
            }
            headLength = n;
            return true;
        }

        /** The line's first bytes, at most 16. */
        byte[] head() {
            return headLength == start.length ? start : java.util.Arrays.copyOf(start, headLength);
        }

        void skipRest() throws IOException {
            copyRest(null);
        }

        /** Writes the line without its newline to out (null: drops it). */
        void copyRest(OutputStream out) throws IOException {
            if (out != null) {
                out.write(start, 0, headLength);
            }
            while (!lineEnded && fill()) {
                int end = position;
                while (end < limit && buffer[end] != '\n') {
                    end++;
                }
                if (out != null) {
                    out.write(buffer, position, end - position);
                }
                lineEnded = end < limit;
                position = lineEnded ? end + 1 : end;
            }
        }

        /** Whether the file's last byte was not a newline (valid once next() returned false). */
        boolean unterminated() {
            return last != '\n';
        }

        /** True when a byte is available. */
        private boolean fill() throws IOException {
            if (position < limit) {
                return true;
            }
            if (atEnd) {
                return false;
            }
            int n = in.read(buffer);
            if (n <= 0) {
                atEnd = true;
                return false;
            }
            position = 0;
            limit = n;
            last = buffer[n - 1];
            return true;
        }

        @Override
        public void close() throws IOException {
            in.close();
        }
    }
}
