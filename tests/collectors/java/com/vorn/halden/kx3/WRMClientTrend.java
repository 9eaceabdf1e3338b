package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMClientTrend. */
public class WRMClientTrend extends ScenarioTable {
    public WRMClientTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
