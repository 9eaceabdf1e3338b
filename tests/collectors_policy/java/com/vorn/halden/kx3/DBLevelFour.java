package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DBLevelFour. */
public class DBLevelFour extends PolicyScenarioTable {
    public DBLevelFour(String url, String login, String password) {
        super(url, login, password);
    }
}
