package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATServerTrend. */
public class CATServerTrend extends ScenarioTable {
    public CATServerTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
