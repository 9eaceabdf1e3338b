package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATClientTrend. */
public class CATClientTrend extends ScenarioTable {
    public CATClientTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
