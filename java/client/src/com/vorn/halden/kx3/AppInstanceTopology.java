package com.vorn.halden.kx3;

/** Topology of one instance: setFilters(relation map id, instance root id). */
public class AppInstanceTopology extends ServerTable {
    public AppInstanceTopology(String url, String login, String password) {
        super(url, login, password, Layouts.APP_INSTANCE_TOPOLOGY, "topology/instance", "relmap", "root");
    }
}
