package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DatabaseAgentOTOH. */
public class DatabaseAgentOTOH extends PolicyScenarioTable {
    public DatabaseAgentOTOH(String url, String login, String password) {
        super(url, login, password);
    }
}
