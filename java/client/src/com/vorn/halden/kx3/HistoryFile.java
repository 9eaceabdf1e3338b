package com.vorn.halden.kx3;

import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.Reader;
import java.nio.charset.CodingErrorAction;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;
import java.util.function.Consumer;

/**
 * Reads the two history data files. Both are UTF-8 text, one record per
 * line, fields separated by a tab; blank lines and lines starting with '#'
 * are comments. Instance file (12 fields): time, monitor, application,
 * transaction, server, client, status code, response ms, server ms, network
 * ms, client ms, alert flag (0 or 1). Aggregate file (14 fields): interval
 * start, interval seconds, monitor, application, transaction, server,
 * client, status code, count, and the totals of response, server, network
 * and client ms, alert count. Times are epoch milliseconds; monitor is WRM
 * or CAT. java/client/COLUMNS.md has the full description.
 *
 * <p>Writers append whole lines, so a last line without its newline is an
 * append in progress and is left for the next read. A malformed line is
 * skipped; a file with lines but not one valid record is not a history file
 * and is reported.
 */
public final class HistoryFile {
    public static final int INSTANCE_FIELDS = 12;
    public static final int AGGREGATE_FIELDS = 14;
    /**
     * Longest line read, in characters; the rest of a longer line is skipped
     * without being held. A record is a few hundred characters.
     */
    public static final int MAX_LINE_CHARS = 16 * 1024;
    /** Message identifier of a skipped over-long line in the message file. */
    static final String OVERLONG_MESSAGE_ID = "KX31042W";
    /** The last over-long line reported per file, so each is reported once however often it is read. */
    private static final java.util.Map<Path, String> REPORTED_OVERLONG =
            new java.util.concurrent.ConcurrentHashMap<>();

    /** What a read found besides the records it delivered. */
    public static final class ReadSummary {
        public int records;
        public int malformed;
        public int firstMalformedLine;
        public String firstProblem;
        /** Ended lines longer than MAX_LINE_CHARS, skipped. */
        public int overlong;
        public int firstOverlongLine;
        /** Where reading began: 0, or past lines that lie before the window. */
        public long startOffset;
        /** Records read but older than the time asked for, left out. */
        public int older;
        /** Records of the other monitor, left out when one monitor was asked for. */
        public int otherMonitor;

        /** A line by its number from where reading began. */
        public String lineLabel(int number) {
            return startOffset == 0 ? "line " + number : "line " + number + " after byte " + startOffset;
        }
    }

    /**
     * How far a record may lie behind records written before it and still be
     * found by {@link #readSince}: a record's time is at least the time of
     * every earlier line minus this. Covers late appends and aggregate
     * records stamped with the start of intervals up to an hour long.
     */
    public static final long DISORDER_TOLERANCE_MS = 3_600_000L;
    /** The search for the window's start stops when the range left is this small. */
    static final long SEARCH_GRANULE_BYTES = 64 * 1024;

    private final Path path;
    private final boolean aggregate;

    private HistoryFile(String path, boolean aggregate) {
        this.path = Paths.get(path);
        this.aggregate = aggregate;
    }

    public static HistoryFile instances(String path) {
        return new HistoryFile(path, false);
    }

    public static HistoryFile aggregates(String path) {
        return new HistoryFile(path, true);
    }

    public Path path() {
        return path;
    }

    /** Hands every valid record to the consumer; an error naming the file when it cannot be read. */
    public ReadSummary read(Consumer<HistoryRecord> consumer) throws DataAccessException {
        return readSince(Long.MIN_VALUE, null, consumer);
    }

    /**
     * Hands the valid records of time {@code since} or later to the
     * consumer, reading only from the first line that may hold one: the
     * file is appended in time order, so a binary search on line boundaries
     * finds a line older than {@code since - DISORDER_TOLERANCE_MS}, before
     * which no record of the window can lie. The cost follows the part of
     * the file read, not its size.
     */
    public ReadSummary readSince(long since, Consumer<HistoryRecord> consumer) throws DataAccessException {
        return readSince(since, null, consumer);
    }

    /**
     * As {@link #readSince(long, Consumer)}, handing over only the records of
     * one monitor (null: both); the others are left out unparsed.
     */
    public ReadSummary readSince(long since, String monitor, Consumer<HistoryRecord> consumer)
            throws DataAccessException {
        ReadSummary summary = new ReadSummary();
        try (FileChannel channel = openChannel()) {
            summary.startOffset = since == Long.MIN_VALUE ? 0
                    : windowStart(channel, since - DISORDER_TOLERANCE_MS);
            channel.position(summary.startOffset);
            read(Channels.newInputStream(channel), since, monitor, consumer, summary);
        } catch (NoSuchFileException e) {
            throw new DataAccessException("history file " + path.toAbsolutePath() + " does not exist");
        } catch (RegularFile.NotRegularFileException e) {
            throw new DataAccessException(e.getMessage(), e);
        } catch (IOException e) {
            throw new DataAccessException("cannot read history file " + path.toAbsolutePath()
                    + ": " + e, e);
        }
        if (summary.overlong > 0) {
            reportOverlong(summary.lineLabel(summary.firstOverlongLine));
        }
        // Reading from the middle means a valid record lay before: the file is a history file.
        if (summary.records == 0 && summary.older == 0 && summary.otherMonitor == 0 && summary.malformed > 0
                && summary.startOffset == 0) {
            throw new DataAccessException("history file " + path.toAbsolutePath()
                    + " holds no valid " + (aggregate ? "aggregate" : "instance") + " record ("
                    + summary.lineLabel(summary.firstMalformedLine) + ": " + summary.firstProblem + ")");
        }
        return summary;
    }

    private FileChannel openChannel() throws IOException {
        RegularFile.check(path, "history file");
        return FileChannel.open(path, StandardOpenOption.READ);
    }

    /**
     * The offset of a line from which to read so that no record of time
     * {@code before} or later is missed: the start of a valid record older
     * than it (every line before that one is older than it plus the
     * tolerance), or 0. Only a few lines per halving are read.
     */
    long windowStart(FileChannel channel, long before) throws IOException {
        long low = 0;
        long high = channel.size();
        while (high - low > SEARCH_GRANULE_BYTES) {
            long middle = low + (high - low) / 2;
            long[] probe = firstRecordAfter(channel, middle, high);
            if (probe == null || probe[0] >= before) {
                high = middle;
            } else {
                low = probe[1];
            }
        }
        return low;
    }

    /**
     * The time and line start of the first valid record that begins after
     * {@code from} and before {@code to}; null when there is none. Holds one
     * line of at most MAX_LINE_CHARS characters.
     */
    private long[] firstRecordAfter(FileChannel channel, long from, long to) throws IOException {
        java.nio.ByteBuffer buffer = java.nio.ByteBuffer.allocate(8192);
        java.io.ByteArrayOutputStream line = new java.io.ByteArrayOutputStream();
        long position = from;
        long lineStart = -1; // -1 until the end of the line holding `from`
        boolean overlong = false;
        while (true) {
            buffer.clear();
            int n = channel.read(buffer, position);
            if (n <= 0) {
                return null; // an unfinished last line is not a record yet
            }
            byte[] bytes = buffer.array();
            for (int i = 0; i < n; i++, position++) {
                if (bytes[i] != '\n') {
                    if (lineStart >= 0 && !overlong) {
                        line.write(bytes[i]);
                        overlong = line.size() > 4 * MAX_LINE_CHARS;
                    }
                    continue;
                }
                if (lineStart >= 0 && !overlong) {
                    String text = line.toString(StandardCharsets.UTF_8);
                    if (text.endsWith("\r")) {
                        text = text.substring(0, text.length() - 1);
                    }
                    if (text.length() <= MAX_LINE_CHARS && !text.isEmpty() && !text.startsWith("#")) {
                        try {
                            return new long[] {parse(text).time, lineStart};
                        } catch (IllegalArgumentException e) {
                            // not a record: try the next line
                        }
                    }
                }
                lineStart = position + 1;
                if (lineStart >= to) {
                    return null;
                }
                line.reset();
                overlong = false;
            }
        }
    }

    private void read(InputStream in, long since, String monitor, Consumer<HistoryRecord> consumer,
            ReadSummary summary)
            throws IOException {
        try (Reader reader = new InputStreamReader(in, StandardCharsets.UTF_8.newDecoder()
                        .onMalformedInput(CodingErrorAction.REPLACE)
                        .onUnmappableCharacter(CodingErrorAction.REPLACE))) {
            LineReader lines = new LineReader(reader);
            String line;
            int number = 0;
            while ((line = lines.next()) != null) {
                number++;
                if (lines.overlong()) {
                    if (summary.overlong++ == 0) {
                        summary.firstOverlongLine = number;
                    }
                    continue;
                }
                if (line.isEmpty() || line.startsWith("#")) {
                    continue;
                }
                if (since != Long.MIN_VALUE && leadingNumber(line) < since) {
                    // Read only because the window's start lies near: left out unparsed.
                    summary.older++;
                    continue;
                }
                if (monitor != null && isOtherMonitor(line, monitor)) {
                    summary.otherMonitor++;
                    continue;
                }
                String problem = null;
                HistoryRecord record = null;
                try {
                    record = parse(line);
                } catch (IllegalArgumentException e) {
                    problem = e.getMessage();
                }
                if (record != null) {
                    summary.records++;
                    consumer.accept(record);
                } else {
                    if (summary.malformed++ == 0) {
                        summary.firstMalformedLine = number;
                        summary.firstProblem = problem;
                    }
                }
            }
            // An unfinished last line is text being appended; bytes that are
            // not text there mean the file is something else.
            String rest = lines.unfinished();
            if (rest.indexOf('\0') >= 0 || rest.indexOf('\uFFFD') >= 0) {
                if (summary.malformed++ == 0) {
                    summary.firstMalformedLine = number + 1;
                    summary.firstProblem = "not text";
                }
            }
        }
    }

    /** One message per over-long line: a line read again by the next request is not reported again. */
    private void reportOverlong(String line) {
        Path key = path.toAbsolutePath();
        String previous = REPORTED_OVERLONG.put(key, line);
        if (!line.equals(previous)) {
            kx3LogWorker.report(OVERLONG_MESSAGE_ID, "HistoryFile", kx3Resource.format(OVERLONG_MESSAGE_ID,
                    key.toString(), line, Integer.toString(MAX_LINE_CHARS)));
        }
    }

    /**
     * Whether the line's monitor field is the other valid monitor than the
     * one asked for; a field that is neither leaves the line to the parser,
     * which reports it.
     */
    private boolean isOtherMonitor(String line, String monitor) {
        int start = line.indexOf('\t') + 1;
        if (start > 0 && aggregate) {
            start = line.indexOf('\t', start) + 1;
        }
        if (start <= 0 || start + 4 > line.length() || line.charAt(start + 3) != '\t') {
            return false;
        }
        boolean wrm = line.startsWith("WRM", start);
        boolean cat = line.startsWith("CAT", start);
        return (wrm || cat) && !line.startsWith(monitor, start);
    }

    /** The number a line begins with, or Long.MAX_VALUE when it begins otherwise (then it is parsed). */
    private static long leadingNumber(String line) {
        long n = 0;
        int i = 0;
        for (; i < line.length() && i < 18; i++) {
            char c = line.charAt(i);
            if (c < '0' || c > '9') {
                break;
            }
            n = n * 10 + (c - '0');
        }
        return i == 0 || i >= line.length() || line.charAt(i) != '\t' ? Long.MAX_VALUE : n;
    }

    HistoryRecord parse(String line) {
        // Fields are found by their tabs and numbers read in place: a window
        // of a scaled history is a million lines a request, and splitting
        // each into a dozen strings made most of the garbage whose
        // collections stop every sampling thread.
        int expected = aggregate ? AGGREGATE_FIELDS : INSTANCE_FIELDS;
        int[] ends = new int[expected];
        int fields = 0;
        for (int at = 0; ; ) {
            int tab = line.indexOf('\t', at);
            if (fields < expected) {
                ends[fields] = tab < 0 ? line.length() : tab;
            }
            fields++;
            if (tab < 0) {
                break;
            }
            at = tab + 1;
        }
        if (fields != expected) {
            throw new IllegalArgumentException(fields + " fields, expected " + expected);
        }
        Fields f = new Fields(line, ends);
        long time = f.number("time");
        if (aggregate) {
            f.number("interval seconds");
        }
        String monitor = f.text();
        if (!monitor.equals("WRM") && !monitor.equals("CAT")) {
            throw new IllegalArgumentException("monitor \"" + monitor + "\" is neither WRM nor CAT");
        }
        String application = name(f.text(), "application");
        String transaction = name(f.text(), "transaction");
        String server = name(f.text(), "server");
        String client = name(f.text(), "client");
        long status = f.number("status code");
        if (status > 999) {
            throw new IllegalArgumentException("status code " + status + " out of range");
        }
        if (aggregate) {
            long count = f.number("count");
            long response = f.number("response total");
            long server1 = f.number("server total");
            long network = f.number("network total");
            long client1 = f.number("client total");
            long alerts = f.number("alert count");
            if (alerts > count) {
                throw new IllegalArgumentException("alert count " + alerts + " above count " + count);
            }
            return new HistoryRecord(time, monitor, application, transaction, server, client,
                    (int) status, count, response, server1, network, client1, alerts);
        }
        long response = f.number("response time");
        long server1 = f.number("server time");
        long network = f.number("network time");
        long client1 = f.number("client time");
        long alert = f.number("alert flag");
        if (alert > 1) {
            throw new IllegalArgumentException("alert flag " + alert + " is neither 0 nor 1");
        }
        return new HistoryRecord(time, monitor, application, transaction, server, client,
                (int) status, 1, response, server1, network, client1, alert);
    }

    /** The fields of one line, taken in order; ends[i] is where field i ends. */
    private static final class Fields {
        private final String line;
        private final int[] ends;
        private int next;
        private int start;

        Fields(String line, int[] ends) {
            this.line = line;
            this.ends = ends;
        }

        String text() {
            int end = ends[next++];
            String text = line.substring(start, end);
            start = end + 1;
            return text;
        }

        /** A non-negative decimal number, read as Long.parseLong reads the field's text. */
        long number(String what) {
            int end = ends[next++];
            int begin = start;
            start = end + 1;
            long value;
            try {
                value = Long.parseLong(line, begin, end, 10);
            } catch (NumberFormatException e) {
                throw new IllegalArgumentException(what + " \"" + line.substring(begin, end)
                        + "\" is not a number");
            }
            if (value < 0) {
                throw new IllegalArgumentException(what + " " + value + " is negative");
            }
            return value;
        }
    }

    private static String name(String text, String what) {
        if (text.isEmpty()) {
            throw new IllegalArgumentException(what + " is empty");
        }
        return text;
    }

    /**
     * Lines ended by '\n' (a '\r' before it is dropped); an unterminated last
     * line is not returned. A line longer than MAX_LINE_CHARS is returned
     * empty with overlong() true, its characters past the limit never held.
     */
    private static final class LineReader {
        private final Reader reader;
        private final char[] buffer = new char[8192];
        private int position;
        private int limit;
        private boolean overlong;

        private final StringBuilder line = new StringBuilder();

        /** Whether the line next() returned was too long (and is returned empty). */
        boolean overlong() {
            return overlong;
        }

        LineReader(Reader reader) {
            this.reader = reader;
        }

        /** What followed the last newline, once next() has returned null. */
        String unfinished() {
            return line.toString();
        }

        String next() throws IOException {
            line.setLength(0);
            overlong = false;
            while (true) {
                if (position == limit) {
                    limit = reader.read(buffer);
                    position = 0;
                    if (limit <= 0) {
                        limit = 0;
                        return null;
                    }
                }
                // The characters up to the next newline are taken at once
                // while the line stays within the limit, one by one near it.
                int end = position;
                while (end < limit && buffer[end] != '\n') {
                    end++;
                }
                if (!overlong && line.length() + (end - position) <= MAX_LINE_CHARS) {
                    line.append(buffer, position, end - position);
                } else {
                    for (int i = position; i < end && !overlong; i++) {
                        char c = buffer[i];
                        if (line.length() > MAX_LINE_CHARS || (line.length() == MAX_LINE_CHARS && c != '\r')) {
                            // A '\r' may follow the last character the limit allows.
                            overlong = true;
                            line.setLength(0);
                        } else {
                            line.append(c);
                        }
                    }
                }
                position = end;
                if (position == limit) {
                    continue;
                }
                position++; // the newline
                if (overlong) {
                    return "";
                }
                int length = line.length();
                if (length > 0 && line.charAt(length - 1) == '\r') {
                    line.setLength(length - 1);
                }
                return line.toString();
            }
        }
    }
}
