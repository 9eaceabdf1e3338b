package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATAppTrend. */
public class CATAppTrend extends ScenarioTable {
    public CATAppTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
