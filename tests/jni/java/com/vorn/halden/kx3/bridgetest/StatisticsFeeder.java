package com.vorn.halden.kx3.bridgetest;

import com.vorn.halden.kx3.RequestStatistics;

/** Replaces the Java request statistics with three requests: 1, 2 and 3 seconds, the last two failed. */
public class StatisticsFeeder extends ProbeTable {
    public StatisticsFeeder(String url, String login, String password) {
        super(url, login, password);
    }

    @Override
    public int makeRequest() {
        RequestStatistics.reset();
        RequestStatistics.record(1.0, false);
        RequestStatistics.record(2.0, true);
        RequestStatistics.record(3.0, true);
        return 0;
    }
}
