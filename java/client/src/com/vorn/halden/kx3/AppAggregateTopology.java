package com.vorn.halden.kx3;

/** Topology of a relation map's application with aggregate figures: setFilters(relation map id, hours). */
public class AppAggregateTopology extends ServerTable {
    public AppAggregateTopology(String url, String login, String password) {
        super(url, login, password, Layouts.APP_AGGREGATE_TOPOLOGY, "topology/aggregate", "relmap", "hours");
    }
}
