package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DBLevelOne. */
public class DBLevelOne extends PolicyScenarioTable {
    public DBLevelOne(String url, String login, String password) {
        super(url, login, password);
    }
}
