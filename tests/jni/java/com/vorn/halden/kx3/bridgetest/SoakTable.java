package com.vorn.halden.kx3.bridgetest;

/** Ten rows of three text and two integer cells, made afresh by every request. */
public class SoakTable extends ProbeTable {
    private static int serial;

    public SoakTable(String url, String login, String password) {
        super(url, login, password);
        Liveness.track(this, "SoakTable");
    }

    @Override
    public int makeRequest() {
        rows.clear();
        int request = ++serial;
        for (int row = 0; row < 10; row++) {
            addRow("application-" + request + "-" + row, "transaction name of row " + row,
                    "server.example.internal", Integer.toString(row), Integer.toString(request));
        }
        return 0;
    }
}
