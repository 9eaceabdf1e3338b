package com.vorn.halden.kx3;

import java.io.IOException;
import java.nio.file.Paths;
import java.util.function.Supplier;

/**
 * The agent's log worker: a daemon thread that checks the link to the
 * management server at a fixed interval and appends a record to the message
 * file whenever the link's state changes, the first check included. It also
 * reports the statistics of the Java side's requests to the server.
 */
public final class kx3LogWorker {
    static final String SOURCE = "kx3LogWorker";
    /** Seconds between two checks (fractions allowed); 60 when unset or invalid. */
    static final String INTERVAL_PROPERTY = "kx3.logworker.interval.seconds";
    /** Connect and read timeout of one check in seconds; 10 when unset or invalid. */
    static final String TIMEOUT_PROPERTY = "kx3.logworker.timeout.seconds";

    private static kx3LogWorker instance;
    /** Why the last getInstance returned null; empty when it did not. */
    private static String startFailure = "";

    private final MessageLog log;
    private final String url;
    private final Supplier<LinkChecker.Result> check;
    private final long intervalMillis;
    private final Thread thread;
    private volatile boolean stopping;
    private String lastState;

    private kx3LogWorker(MessageLog log, String url, Supplier<LinkChecker.Result> check, long intervalMillis) {
        this.log = log;
        this.url = url;
        this.check = check;
        this.intervalMillis = intervalMillis;
        this.thread = new Thread(this::run, SOURCE);
        this.thread.setDaemon(true);
    }

    /**
     * The one log worker of the process, started on the first call; later
     * calls return it unchanged. Null when it cannot run: no message file
     * name, or a message file that cannot be opened for appending.
     */
    public static synchronized Object getInstance(String msgFileName, String url, String login, String password,
            String keyStoreFile, String keyStorePassword, int expiryDays, int maxMessages) {
        if (instance != null) {
            return instance;
        }
        if (msgFileName == null || msgFileName.isEmpty()) {
            startFailure = "no message file name given";
            return null;
        }
        MessageLog log;
        try {
            log = new MessageLog(Paths.get(msgFileName));
            log.open(expiryDays, maxMessages, System.currentTimeMillis());
        } catch (IOException | RuntimeException e) {
            startFailure = "cannot open message file " + msgFileName + ": "
                    + (e.getMessage() == null ? e.toString() : e.getMessage());
            return null;
        }
        startFailure = "";
        LinkChecker checker = new LinkChecker(url, login, password, keyStoreFile, keyStorePassword,
                (int) secondsProperty(TIMEOUT_PROPERTY, 10_000));
        return startWith(log, url, checker::check, secondsProperty(INTERVAL_PROPERTY, 60_000));
    }

    /** Starts the worker over an open message file with the given check (tests give their own). */
    static synchronized kx3LogWorker startWith(MessageLog log, String url, Supplier<LinkChecker.Result> check,
            long intervalMillis) {
        kx3LogWorker worker = new kx3LogWorker(log, url, check, intervalMillis);
        worker.thread.start();
        instance = worker;
        return worker;
    }

    /** Whether a worker's thread is alive. */
    static synchronized boolean isRunning() {
        return instance != null && instance.thread.isAlive();
    }

    /**
     * Why the last {@link #getInstance} returned null (it has no message file
     * to say it in), naming the file; empty after a start.
     */
    public static synchronized String startFailure() {
        return startFailure;
    }

    /**
     * Appends a record of another part of the Java side to the message file
     * (the agent's only diagnostic channel besides its trace: nothing may go
     * to its standard output or error). False when no worker runs or the
     * record could not be written.
     */
    public static boolean report(String identifier, String source, String text) {
        kx3LogWorker worker;
        synchronized (kx3LogWorker.class) {
            worker = instance;
        }
        if (worker == null) {
            return false;
        }
        try {
            worker.log.append(identifier, source, text, System.currentTimeMillis());
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public static int getErrorCt() {
        return RequestStatistics.errorCount();
    }

    public static int getRequestCt() {
        return RequestStatistics.requestCount();
    }

    public static double getAvgResponseTime() {
        return RequestStatistics.averageResponseTime();
    }

    public static double getRequestVolume() {
        return RequestStatistics.requestVolume();
    }

    /** Stops the worker and closes its file, so that a later getInstance starts afresh. */
    static void shutdown() throws InterruptedException {
        kx3LogWorker worker;
        synchronized (kx3LogWorker.class) {
            worker = instance;
            instance = null;
        }
        if (worker == null) {
            return;
        }
        worker.stopping = true;
        worker.thread.interrupt();
        worker.thread.join();
        try {
            worker.log.close();
        } catch (IOException e) {
            // the file was only appended to; nothing is left to save
        }
    }

    /**
     * Checks until stopped. Nothing a single check throws ends the loop or
     * reaches standard error (which belongs to the agent's console): it is
     * recorded as a link that cannot be checked, with the reason.
     */
    private void run() {
        while (!stopping) {
            LinkChecker.Result result;
            try {
                result = check.get();
            } catch (Throwable e) {
                result = new LinkChecker.Result(LinkChecker.CANNOT_CHECK,
                        kx3Resource.format(LinkChecker.CANNOT_CHECK, url, e.toString()));
            }
            if (!result.messageId.equals(lastState)) {
                try {
                    log.append(result.messageId, SOURCE, result.text, System.currentTimeMillis());
                    lastState = result.messageId;
                } catch (IOException | RuntimeException e) {
                    // The state stays unrecorded, so the next check writes it again.
                }
            }
            try {
                Thread.sleep(intervalMillis);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    private static long secondsProperty(String name, long defaultMillis) {
        String value = System.getProperty(name);
        if (value == null) {
            return defaultMillis;
        }
        try {
            double seconds = Double.parseDouble(value.trim());
            if (seconds > 0 && seconds <= Integer.MAX_VALUE / 1000.0) {
                return Math.max(1L, Math.round(seconds * 1000));
            }
        } catch (NumberFormatException e) {
            // fall through to the default
        }
        return defaultMillis;
    }
}
