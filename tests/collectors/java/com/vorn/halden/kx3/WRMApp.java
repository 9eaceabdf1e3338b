package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMApp. */
public class WRMApp extends ScenarioTable {
    public WRMApp(String url, String login, String password) {
        super(url, login, password);
    }
}
