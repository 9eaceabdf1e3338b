package com.vorn.halden.kx3;

/** Data-access class of the keyed test collector. */
public class KeyedProbe extends ScenarioTable {
    public KeyedProbe(String url, String login, String password) {
        super(url, login, password);
    }
}
