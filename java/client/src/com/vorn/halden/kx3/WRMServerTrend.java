package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** WRM figures per application, server and summarization interval. */
public class WRMServerTrend extends HistoryTable {
    public WRMServerTrend(String url, String login, String password) {
        super(url, login, password, "WRM", false, KEY, APPLICATION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS, START_TIME, SPAN, SERVER);
    }
}
