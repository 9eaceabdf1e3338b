package com.vorn.halden.kx3;

/**
 * Statistics of the Java side's requests to the management server and the
 * product's data sources. The data-access classes record every request here;
 * the log worker reports them to the agent.
 */
public final class RequestStatistics {
    private static final long START_NANOS = System.nanoTime();
    private static int requestCount;
    private static int errorCount;
    private static double totalSeconds;

    private RequestStatistics() {
    }

    /** Records one finished request: its duration and whether it failed. */
    public static synchronized void record(double seconds, boolean failed) {
        requestCount++;
        if (failed) {
            errorCount++;
        }
        if (seconds > 0) {
            totalSeconds += seconds;
        }
    }

    public static synchronized int requestCount() {
        return requestCount;
    }

    public static synchronized int errorCount() {
        return errorCount;
    }

    /** Mean request duration in seconds, 0 before the first request. */
    public static synchronized double averageResponseTime() {
        return requestCount == 0 ? 0.0 : totalSeconds / requestCount;
    }

    /** Requests per hour since the class was loaded. */
    public static synchronized double requestVolume() {
        double hours = (System.nanoTime() - START_NANOS) / 3.6e12;
        return hours <= 0 ? 0.0 : requestCount / hours;
    }

    /** Clears the figures; for tests. */
    public static synchronized void reset() {
        requestCount = 0;
        errorCount = 0;
        totalSeconds = 0;
    }
}
