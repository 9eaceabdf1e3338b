package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATTranTrend. */
public class CATTranTrend extends ScenarioTable {
    public CATTranTrend(String url, String login, String password) {
        super(url, login, password);
    }
}
