package com.vorn.halden.kx3;

/** Policy groups with their status; setFilters(group id) narrows to one group. */
public class DBLevelOne extends ServerTable {
    public DBLevelOne(String url, String login, String password) {
        super(url, login, password, Layouts.DB_LEVEL_ONE, "groups", "group");
    }
}
