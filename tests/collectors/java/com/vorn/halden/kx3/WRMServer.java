package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMServer. */
public class WRMServer extends ScenarioTable {
    public WRMServer(String url, String login, String password) {
        super(url, login, password);
    }
}
