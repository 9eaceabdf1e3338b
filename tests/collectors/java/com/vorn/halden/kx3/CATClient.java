package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATClient. */
public class CATClient extends ScenarioTable {
    public CATClient(String url, String login, String password) {
        super(url, login, password);
    }
}
