package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** WRM figures per transaction and summarization interval. */
public class WRMTranTrend extends HistoryTable {
    public WRMTranTrend(String url, String login, String password) {
        super(url, login, password, "WRM", false, KEY, APPLICATION, TRANSACTION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS, START_TIME, SPAN);
    }
}
