package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMAppRequest. */
public class WRMAppRequest extends ScenarioTable {
    public WRMAppRequest(String url, String login, String password) {
        super(url, login, password);
    }
}
