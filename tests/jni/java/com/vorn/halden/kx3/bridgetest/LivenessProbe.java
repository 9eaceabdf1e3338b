package com.vorn.halden.kx3.bridgetest;

/** Reports in cell (0, 0) how many objects of the kind given as filter stay reachable. */
public class LivenessProbe extends ProbeTable {
    private String kind = "";
    private int atMost;

    public LivenessProbe(String url, String login, String password) {
        super(url, login, password);
    }

    public void setFilters(String kind, int atMost) {
        this.kind = kind;
        this.atMost = atMost;
    }

    @Override
    public int makeRequest() {
        rows.clear();
        addRow(Integer.toString(Liveness.awaitLive(kind, atMost, 10_000)));
        return 0;
    }
}
