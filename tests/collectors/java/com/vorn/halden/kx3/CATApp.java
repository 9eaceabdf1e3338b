package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATApp. */
public class CATApp extends ScenarioTable {
    public CATApp(String url, String login, String password) {
        super(url, login, password);
    }
}
