package com.vorn.halden.kx3;

/** Test stand-in for the data-access class DatabaseAgentITOH. */
public class DatabaseAgentITOH extends PolicyScenarioTable {
    public DatabaseAgentITOH(String url, String login, String password) {
        super(url, login, password);
    }
}
