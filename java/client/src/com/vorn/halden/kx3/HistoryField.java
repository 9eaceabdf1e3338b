package com.vorn.halden.kx3;

/**
 * What a column of a WRM or CAT result holds. The name fields (application,
 * transaction, server, client, status code) present in a layout are the
 * grouping of its rows; STARTTIME makes it a trend table, one row per group
 * and summarization interval.
 */
public enum HistoryField {
    /** Row key: the group's names joined with "/" (and the interval start); never read by the agent. */
    KEY("KEY", false),
    APPLICATION("APPNAME", false),
    TRANSACTION("TRANNAME", false),
    SERVER("SERVNAME", false),
    CLIENT("CLIENTNAME", false),
    /** The HTTP status code of the requests. */
    STATUS_CODE("STATCODE", true),
    /** Hits: the number of transactions. */
    HITS("PHIT", true),
    /** Average response time, ms. */
    AVERAGE_RESPONSE("AVGRT", true),
    /** Average server time, ms. */
    AVERAGE_SERVER("DECOMPT1", true),
    /** Average network time, ms. */
    AVERAGE_NETWORK("DECOMPT2", true),
    /** Average client time, ms. */
    AVERAGE_CLIENT("DECOMPT3", true),
    /** Transactions over their response-time threshold. */
    ALERTS("ALERTT", true),
    /** Start of the summarization interval, 16-character timestamp. */
    START_TIME("STARTTIME", false),
    /** Length of the summarization interval, minutes. */
    SPAN("RTSPAN", true);

    public final String column;
    public final boolean integer;

    HistoryField(String column, boolean integer) {
        this.column = column;
        this.integer = integer;
    }

    /** The result layout of a WRM or CAT class from its fields, column 0 first. */
    public static Layout layout(String table, HistoryField... fields) {
        String[] specs = new String[fields.length];
        for (int i = 0; i < fields.length; i++) {
            specs[i] = fields[i].column + (fields[i].integer ? ":i" : "");
        }
        return Layout.of(table, specs);
    }
}
