package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATServer. */
public class CATServer extends ScenarioTable {
    public CATServer(String url, String login, String password) {
        super(url, login, password);
    }
}
