package com.vorn.halden.kx3;

/** Test stand-in for the data-access class ManagementServerDetails: serves the scenario's rows. */
public class ManagementServerDetails extends ScenarioTable {
    public ManagementServerDetails(String url, String login, String password) {
        super(url, login, password);
    }
}
