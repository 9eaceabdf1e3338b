package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMAppRequestTrend. */
public class WRMAppRequestTrend extends ScenarioTable {
    public WRMAppRequestTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
