package com.vorn.halden.kx3;

/** Test stand-in for the data-access class CATTran. */
public class CATTran extends ScenarioTable {
    public CATTran(String url, String login, String password) {
        super(url, login, password);
    }
}
