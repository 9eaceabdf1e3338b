package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMTranRequestTrend. */
public class WRMTranRequestTrend extends ScenarioTable {
    public WRMTranRequestTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
