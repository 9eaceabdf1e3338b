package com.vorn.halden.kx3;

/** Test stand-in for the data-access class InstancesOverTime. */
public class InstancesOverTime extends PolicyScenarioTable {
    public InstancesOverTime(String url, String login, String password) {
        super(url, login, password);
    }
}
