package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DBLevelThree. */
public class DBLevelThree extends PolicyScenarioTable {
    public DBLevelThree(String url, String login, String password) {
        super(url, login, password);
    }
}
