package com.vorn.halden.kx3;

/** Test stand-in for the data-access class AppAggregateTopology. */
public class AppAggregateTopology extends PolicyScenarioTable {
    public AppAggregateTopology(String url, String login, String password) {
        super(url, login, password);
    }
}
