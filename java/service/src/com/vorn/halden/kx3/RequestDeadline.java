package com.vorn.halden.kx3;

import java.net.HttpURLConnection;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.ScheduledFuture;
import java.util.concurrent.TimeUnit;

/**
 * A deadline on a whole HTTP request. Connect and read timeouts bound each
 * step only: a server that sends its answer a byte at a time keeps every
 * read short and the request going for ever. At the deadline a timer thread
 * disconnects the connection, which ends whatever read the request is
 * blocked in with an IOException; {@link #expired()} then tells why.
 */
public final class RequestDeadline implements AutoCloseable {
    private static final ScheduledExecutorService TIMER = Executors.newSingleThreadScheduledExecutor(r -> {
        Thread t = new Thread(r, "kx3-request-deadline");
        t.setDaemon(true);
        return t;
    });

    private final ScheduledFuture<?> timer;
    private volatile boolean expired;

    private RequestDeadline(HttpURLConnection connection, long millis) {
        timer = TIMER.schedule(() -> {
            expired = true;
            connection.disconnect();
        }, millis, TimeUnit.MILLISECONDS);
    }

    /** Starts the deadline of a request on this connection; close it when the request is over. */
    public static RequestDeadline start(HttpURLConnection connection, long millis) {
        return new RequestDeadline(connection, millis);
    }

    /** Whether the deadline passed and the connection was closed by it. */
    public boolean expired() {
        return expired;
    }

    /** "no complete answer within <n> s", for messages. */
    public static String describe(long millis) {
        String seconds = millis % 1000 == 0 ? Long.toString(millis / 1000) : Double.toString(millis / 1000.0);
        return "no complete answer within " + seconds + " s";
    }

    @Override
    public void close() {
        timer.cancel(false);
    }
}
