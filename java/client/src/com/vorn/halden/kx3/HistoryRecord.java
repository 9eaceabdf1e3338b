package com.vorn.halden.kx3;

/**
 * One history record: a single transaction instance (count 1) from the
 * instance file, or the summary of an interval from the aggregate file.
 * Times are epoch milliseconds; response times milliseconds.
 */
public final class HistoryRecord {
    public final long time;
    public final String monitor;
    public final String application;
    public final String transaction;
    public final String server;
    public final String client;
    public final int status;
    public final long count;
    public final long totalResponse;
    public final long totalServer;
    public final long totalNetwork;
    public final long totalClient;
    public final long alerts;

    public HistoryRecord(long time, String monitor, String application, String transaction,
            String server, String client, int status, long count, long totalResponse,
            long totalServer, long totalNetwork, long totalClient, long alerts) {
        this.time = time;
        this.monitor = monitor;
        this.application = application;
        this.transaction = transaction;
        this.server = server;
        this.client = client;
        this.status = status;
        this.count = count;
        this.totalResponse = totalResponse;
        this.totalServer = totalServer;
        this.totalNetwork = totalNetwork;
        this.totalClient = totalClient;
        this.alerts = alerts;
    }
}
