package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMAppTrend. */
public class WRMAppTrend extends ScenarioTable {
    public WRMAppTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
