package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMTran. */
public class WRMTran extends ScenarioTable {
    public WRMTran(String url, String login, String password) {
        super(url, login, password);
    }
}
