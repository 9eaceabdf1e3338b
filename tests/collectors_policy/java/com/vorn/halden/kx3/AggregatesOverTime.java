package com.vorn.halden.kx3;

/** Test stand-in for the data-access class AggregatesOverTime. */
public class AggregatesOverTime extends PolicyScenarioTable {
    public AggregatesOverTime(String url, String login, String password) {
        super(url, login, password);
    }
}
