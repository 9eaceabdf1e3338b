package com.vorn.halden.kx3;

/** Transactions of one agent under one policy: setFilters(policy id, agent id[, relation map id]). */
public class DBLevelFour extends ServerTable {
    public DBLevelFour(String url, String login, String password) {
        super(url, login, password, Layouts.DB_LEVEL_FOUR, "transactions", "policy", "agent", "relmap");
    }
}
