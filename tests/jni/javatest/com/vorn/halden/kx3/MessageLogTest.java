package com.vorn.halden.kx3;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.BasicFileAttributes;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.regex.Pattern;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** The message file: record format, limits applied at start, whole appended lines. Runs in UTC. */
public class MessageLogTest {
    private static final long DAY = 24L * 60 * 60 * 1000;
    private static final long NOW = 1_797_102_537_123L;  // 2026-12-12 19:08:57.123 UTC
    private static final Pattern RECORD = Pattern.compile("\\d{16}\\^KX3\\d{4}[IWE]\\^[^^]+\\^[^\\n]*");

    @Rule
    public TemporaryFolder folder = new TemporaryFolder();

    @Test
    public void timestampIsCenturyYearsMonthDayTimeAndMilliseconds() {
        assertEquals("0700101000000000", MessageLog.timestamp(0));
        assertEquals("1261212190857123", MessageLog.timestamp(NOW));
        assertEquals("0991231235959999", MessageLog.timestamp(946_684_799_999L));
    }

    @Test
    public void timestampReadsBackToTheSameInstant() {
        for (long t : new long[] {0, NOW, 946_684_799_999L}) {
            assertEquals(t, MessageLog.parseTimestamp(MessageLog.timestamp(t).getBytes(StandardCharsets.US_ASCII)));
        }
        assertEquals(-1, MessageLog.parseTimestamp("12612121908".getBytes(StandardCharsets.US_ASCII)));
        assertEquals(-1, MessageLog.parseTimestamp("126121219085712x^".getBytes(StandardCharsets.US_ASCII)));
        assertEquals(-1, MessageLog.parseTimestamp("1261399190857123^".getBytes(StandardCharsets.US_ASCII)));
    }

    @Test
    public void appendWritesOneRecordPerLineInTheCollectorsFormat() throws IOException {
        Path file = folder.getRoot().toPath().resolve("kx3msg.log");
        try (MessageLog log = new MessageLog(file)) {
            log.open(0, 0, NOW);
            log.append("KX31036I", "kx3LogWorker", "Link is up ^ with a caret", NOW);
            log.append("KX31037W", "kx3LogWorker", "two\nlines\r\nfolded", NOW + 1);
        }
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(Arrays.asList("1261212190857123^KX31036I^kx3LogWorker^Link is up ^ with a caret",
                "1261212190857124^KX31037W^kx3LogWorker^two lines  folded"), lines);
        assertTrue(new String(Files.readAllBytes(file), StandardCharsets.UTF_8).endsWith("folded\n"));
    }

    private static String line(long when, String text) {
        return MessageLog.timestamp(when) + "^KX31036I^kx3LogWorker^" + text;
    }

    private Path fileWith(String... lines) throws IOException {
        Path file = folder.newFile().toPath();
        Files.write(file, (String.join("\n", lines) + "\n").getBytes(StandardCharsets.UTF_8));
        return file;
    }

    private static final String[] HISTORY = {
        line(NOW - 10 * DAY, "ten days old"),
        line(NOW - 2 * DAY, "two days old"),
        "no date on this line",
        line(NOW - DAY / 24, "an hour old"),
        line(NOW, "now"),
    };

    @Test
    public void limitsKeepTheNewestRecords() throws IOException {
        Object[][] cases = {
            // expiry days, maximum messages, records kept
            {0, 0, HISTORY},
            {5, 0, Arrays.copyOfRange(HISTORY, 1, 5)},
            {1, 0, Arrays.copyOfRange(HISTORY, 2, 5)},
            {0, 2, Arrays.copyOfRange(HISTORY, 3, 5)},
            {5, 3, Arrays.copyOfRange(HISTORY, 2, 5)},
            {0, 9, HISTORY},
            {-1, -1, HISTORY},
        };
        for (Object[] c : cases) {
            Path file = fileWith(HISTORY);
            try (MessageLog log = new MessageLog(file)) {
                log.open((Integer) c[0], (Integer) c[1], NOW);
            }
            String label = "expiry " + c[0] + " maximum " + c[1];
            assertArrayEquals(label, (String[]) c[2], Files.readAllLines(file, StandardCharsets.UTF_8).toArray());
            assertFalse(label, Files.exists(file.resolveSibling(file.getFileName() + ".tmp")));
        }
    }

    @Test
    public void fileWithinItsLimitsIsNotRewritten() throws IOException {
        Path file = fileWith(HISTORY);
        Object before = Files.readAttributes(file, BasicFileAttributes.class).fileKey();
        try (MessageLog log = new MessageLog(file)) {
            log.open(30, 100, NOW);
        }
        assertEquals(before, Files.readAttributes(file, BasicFileAttributes.class).fileKey());
    }

    @Test
    public void lastLineCutShortIsEndedBeforeNewRecords() throws IOException {
        Path file = folder.newFile().toPath();
        Files.write(file, (line(NOW, "whole") + "\n" + "12612121908").getBytes(StandardCharsets.UTF_8));
        try (MessageLog log = new MessageLog(file)) {
            log.open(0, 0, NOW);
            log.append("KX31036I", "kx3LogWorker", "after the cut", NOW);
        }
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(3, lines.size());
        assertEquals("12612121908", lines.get(1));
        assertEquals(line(NOW, "after the cut"), lines.get(2));
    }

    @Test
    public void readerHoldingTheFileOpenSeesEveryNewRecord() throws IOException {
        Path file = fileWith(line(NOW - 3 * DAY, "old"), line(NOW, "kept"));
        try (MessageLog log = new MessageLog(file)) {
            log.open(1, 0, NOW);
            try (BufferedReader reader = new BufferedReader(
                    new InputStreamReader(Files.newInputStream(file), StandardCharsets.UTF_8))) {
                assertEquals(line(NOW, "kept"), reader.readLine());
                assertEquals(null, reader.readLine());
                log.append("KX31036I", "kx3LogWorker", "first", NOW);
                assertEquals(line(NOW, "first"), reader.readLine());
                log.append("KX31036I", "kx3LogWorker", "second", NOW);
                assertEquals(line(NOW, "second"), reader.readLine());
            }
        }
    }

    @Test
    public void concurrentAppendsGiveWholeRecords() throws Exception {
        Path file = folder.getRoot().toPath().resolve("concurrent.log");
        final int threads = 8;
        final int records = 500;
        try (MessageLog log = new MessageLog(file)) {
            log.open(0, 0, NOW);
            List<Thread> writers = new ArrayList<>();
            for (int t = 0; t < threads; t++) {
                final String text = "writer " + t + " " + "x".repeat(200 + t);
                Thread writer = new Thread(() -> {
                    for (int i = 0; i < records; i++) {
                        try {
                            log.append("KX31037W", "kx3LogWorker", text, NOW);
                        } catch (IOException e) {
                            throw new RuntimeException(e);
                        }
                    }
                });
                writers.add(writer);
                writer.start();
            }
            for (Thread writer : writers) {
                writer.join();
            }
        }
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(threads * records, lines.size());
        for (String l : lines) {
            assertTrue(l, RECORD.matcher(l).matches());
        }
    }

    /**
     * In a virtual machine of its own with a 32 MB heap: opens a message file
     * with limits and prints the lines kept.
     */
    public static final class TrimLarge {
        public static void main(String[] args) throws IOException {
            try (MessageLog log = new MessageLog(Path.of(args[0]))) {
                log.open(Integer.parseInt(args[1]), Integer.parseInt(args[2]), NOW);
            }
            System.out.println(Files.size(Path.of(args[0])));
        }
    }

    @Test
    public void limitsOfALargeFileAreAppliedInBoundedMemory() throws Exception {
        // 48 MB of records, each older than the last, then one of 40 MB
        // without a date and a recent one: expiry and count both drop some.
        Path file = folder.getRoot().toPath().resolve("large.log");
        String record = "x".repeat(1000);
        int old = 48 * 1024;
        try (java.io.OutputStream out = new java.io.BufferedOutputStream(Files.newOutputStream(file))) {
            for (int i = 0; i < old; i++) {
                out.write((line(NOW - 10 * DAY + i, record) + "\n").getBytes(StandardCharsets.UTF_8));
            }
            byte[] chunk = "y".repeat(1 << 20).getBytes(StandardCharsets.US_ASCII);
            for (int i = 0; i < 40; i++) {
                out.write(chunk);
            }
            out.write(("\n" + line(NOW, "recent") + "\n").getBytes(StandardCharsets.UTF_8));
        }
        Object[][] cases = {
            // expiry days, maximum messages: lines kept (first 20 characters of each)
            {0, old / 2 + 2, old / 2 + 2},
            {5, 0, 2},
            {5, 1, 1},
        };
        for (Object[] c : cases) {
            Process p = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                    "-Xmx32m", "-Duser.timezone=UTC", "-cp", System.getProperty("java.class.path"),
                    TrimLarge.class.getName(), file.toString(), c[0].toString(), c[1].toString())
                    .redirectErrorStream(true).start();
            String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
            String label = "expiry " + c[0] + " maximum " + c[1];
            assertEquals(label + ": " + output, 0, p.waitFor());
            long lines = 0;
            String lastLine = null;
            try (BufferedReader reader = Files.newBufferedReader(file, StandardCharsets.UTF_8)) {
                for (String l; (l = reader.readLine()) != null; lastLine = l) {
                    lines++;
                }
            }
            assertEquals(label, ((Integer) c[2]).longValue(), lines);
            assertEquals(label, line(NOW, "recent"), lastLine);
        }
    }

    @Test(expected = IOException.class)
    public void fileInMissingDirectoryCannotBeOpened() throws IOException {
        try (MessageLog log = new MessageLog(folder.getRoot().toPath().resolve("missing/kx3msg.log"))) {
            log.open(0, 0, NOW);
        }
    }
}
