package com.vorn.halden.kx3.bridgetest;

import java.util.ArrayList;
import java.util.List;

/**
 * A data-access class for the bridge tests: a result table of string cells
 * (integers are read by parsing the cell), filled by makeRequest.
 */
public abstract class ProbeTable {
    protected final List<String[]> rows = new ArrayList<>();
    protected final String url;
    protected final String login;
    protected final String password;

    protected ProbeTable(String url, String login, String password) {
        this.url = url;
        this.login = login;
        this.password = password;
    }

    public int setupJKS(String keyStoreFile, String keyStorePassword) {
        return 0;
    }

    /** Fills the result table; 0 for success. */
    public abstract int makeRequest();

    public int getNumberRows() {
        return rows.size();
    }

    public String getElementString(int row, int column) {
        return rows.get(row)[column];
    }

    public int getElementInt(int row, int column) {
        return Integer.parseInt(rows.get(row)[column]);
    }

    public int cleardataList() {
        rows.clear();
        return 0;
    }

    public int printData() {
        return 0;
    }

    protected void addRow(String... cells) {
        rows.add(cells);
    }
}
