package com.vorn.halden.kx3;

/** Policies of a group with their status: setFilters(group id[, policy id]). */
public class DBLevelTwo extends ServerTable {
    public DBLevelTwo(String url, String login, String password) {
        super(url, login, password, Layouts.DB_LEVEL_TWO, "policies", "group", "policy");
    }
}
