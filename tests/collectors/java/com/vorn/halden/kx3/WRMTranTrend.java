package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMTranTrend. */
public class WRMTranTrend extends ScenarioTable {
    public WRMTranTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
