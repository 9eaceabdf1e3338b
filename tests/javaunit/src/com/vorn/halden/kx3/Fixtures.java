package com.vorn.halden.kx3;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.sql.Statement;
import java.time.Clock;
import java.time.Instant;
import java.time.ZoneOffset;
import java.util.ArrayList;
import java.util.List;

/** Small worlds for the tests: history files, product databases, a fixed clock. */
public final class Fixtures {
    /** "Now" of the history tests: 2026-03-01 12:00:00 UTC (the tests run with user.timezone=UTC). */
    public static final long NOW = Instant.parse("2026-03-01T12:00:00Z").toEpochMilli();

    private Fixtures() {
    }

    public static void fixClock(long now) {
        DataAccess.useClock(Clock.fixed(Instant.ofEpochMilli(now), ZoneOffset.UTC));
    }

    public static void realClock() {
        DataAccess.useClock(Clock.systemUTC());
    }

    public static long minutesBefore(long now, double minutes) {
        return now - (long) (minutes * 60_000);
    }

    /** A file of the given lines, each ended by a newline. */
    public static Path lines(Path file, String... lines) throws IOException {
        StringBuilder text = new StringBuilder();
        for (String line : lines) {
            text.append(line).append('\n');
        }
        Files.write(file, text.toString().getBytes(StandardCharsets.UTF_8));
        return file;
    }

    /** A named pipe at the given path: opening it for reading blocks until a writer comes. */
    public static Path fifo(Path file) throws IOException, InterruptedException {
        Process p = new ProcessBuilder("mkfifo", file.toString()).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        if (p.waitFor() != 0) {
            throw new IOException("mkfifo " + file + " failed");
        }
        return file;
    }

    /**
     * Runs a step that must not block: its result, or an AssertionError when
     * it has not returned within a minute (a step stuck on a read would
     * otherwise hang the test run).
     */
    public static <T> T withinAMinute(String what, java.util.concurrent.Callable<T> step) throws Exception {
        java.util.concurrent.ExecutorService runner = java.util.concurrent.Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "step");
            t.setDaemon(true);
            return t;
        });
        try {
            return runner.submit(step).get(60, java.util.concurrent.TimeUnit.SECONDS);
        } catch (java.util.concurrent.TimeoutException e) {
            throw new AssertionError(what + " did not return: it is stuck");
        } finally {
            runner.shutdownNow();
        }
    }

    /** An instance record: time, monitor, app, transaction, server, client, status, ms x4, alert. */
    public static String instance(long time, String monitor, String app, String tran, String server,
            String client, int status, int response, int serverMs, int networkMs, int clientMs,
            int alert) {
        return join(time, monitor, app, tran, server, client, status, response, serverMs, networkMs,
                clientMs, alert);
    }

    /** An aggregate record: start, seconds, monitor, names, status, count, totals x4, alerts. */
    public static String aggregate(long start, int seconds, String monitor, String app, String tran,
            String server, String client, int status, int count, int response, int serverMs,
            int networkMs, int clientMs, int alerts) {
        return join(start, seconds, monitor, app, tran, server, client, status, count, response,
                serverMs, networkMs, clientMs, alerts);
    }

    private static String join(Object... fields) {
        StringBuilder s = new StringBuilder();
        for (Object f : fields) {
            s.append(s.length() == 0 ? "" : "\t").append(f);
        }
        return s.toString();
    }

    /** A product database with the demo schema and the given statements. */
    public static Path database(Path file, String... statements) throws IOException, SQLException {
        String schema = new String(Files.readAllBytes(Paths.get(System.getProperty("kx3.schema"))),
                StandardCharsets.UTF_8);
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + file);
                Statement s = c.createStatement()) {
            for (String statement : schema.replaceAll("(?m)^--.*$", "").split(";")) {
                if (!statement.isBlank()) {
                    s.execute(statement);
                }
            }
            for (String statement : statements) {
                s.execute(statement);
            }
        }
        return file;
    }

    /**
     * Every row of a finished request as "cell|cell|..." from column 1 on,
     * read the way the agent reads it: text columns with getElementString,
     * integer columns with getElementInt.
     */
    public static List<String> rows(DataAccess access, Layout layout) {
        List<String> rows = new ArrayList<>();
        for (int r = 0; r < access.getNumberRows(); r++) {
            StringBuilder row = new StringBuilder();
            for (int c = 1; c < layout.size(); c++) {
                row.append(c == 1 ? "" : "|").append(layout.isInteger(c)
                        ? Integer.toString(access.getElementInt(r, c)) : access.getElementString(r, c));
            }
            rows.add(row.toString());
        }
        return rows;
    }
}
