package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMClient. */
public class WRMClient extends ScenarioTable {
    public WRMClient(String url, String login, String password) {
        super(url, login, password);
    }
}
