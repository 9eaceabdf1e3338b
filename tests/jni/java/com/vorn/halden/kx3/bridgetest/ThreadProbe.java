package com.vorn.halden.kx3.bridgetest;

/** Cell (0, 0): the id of the Java thread that the calling native thread is attached as. */
public class ThreadProbe extends ProbeTable {
    public ThreadProbe(String url, String login, String password) {
        super(url, login, password);
    }

    @Override
    public int makeRequest() {
        rows.clear();
        addRow(Long.toString(Thread.currentThread().getId()));
        return 0;
    }
}
