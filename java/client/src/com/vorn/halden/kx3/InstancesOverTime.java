package com.vorn.halden.kx3;

/** Root instances of one relation map: setFilters(relation map id, hours). */
public class InstancesOverTime extends ServerTable {
    public InstancesOverTime(String url, String login, String password) {
        super(url, login, password, Layouts.INSTANCES_OVER_TIME, "instances", "relmap", "hours");
    }
}
