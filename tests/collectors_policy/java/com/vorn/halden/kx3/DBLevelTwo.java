package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DBLevelTwo. */
public class DBLevelTwo extends PolicyScenarioTable {
    public DBLevelTwo(String url, String login, String password) {
        super(url, login, password);
    }
}
