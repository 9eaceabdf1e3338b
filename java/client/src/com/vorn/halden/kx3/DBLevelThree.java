package com.vorn.halden.kx3;

/** Agents and transactions monitored under a policy: setFilters(policy id[, agent id]). */
public class DBLevelThree extends ServerTable {
    public DBLevelThree(String url, String login, String password) {
        super(url, login, password, Layouts.DB_LEVEL_THREE, "agents", "policy", "agent");
    }
}
