package com.vorn.halden.kx3;

/** Test stand-in for the data-access class WRMTranRequest. */
public class WRMTranRequest extends ScenarioTable {
    public WRMTranRequest(String url, String login, String password) {
        super(url, login, password);
    }
}
