package com.vorn.halden.kx3;

/** Aggregate intervals of one relation map: setFilters(relation map id, hours). */
public class AggregatesOverTime extends ServerTable {
    public AggregatesOverTime(String url, String login, String password) {
        super(url, login, password, Layouts.AGGREGATES_OVER_TIME, "aggregates", "relmap", "hours");
    }
}
