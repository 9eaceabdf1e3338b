package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMWorst. */
public class WRMWorst extends ScenarioTable {
    public WRMWorst(String url, String login, String password) {
        super(url, login, password);
    }
}
