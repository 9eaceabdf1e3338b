package com.vorn.halden.kx3;

/** Test stand-in for the data-access class AppInstanceTopology. */
public class AppInstanceTopology extends PolicyScenarioTable {
    public AppInstanceTopology(String url, String login, String password) {
        super(url, login, password);
    }
}
