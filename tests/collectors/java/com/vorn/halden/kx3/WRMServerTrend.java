package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMServerTrend. */
public class WRMServerTrend extends ScenarioTable {
    public WRMServerTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
