package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** The WRM transactions with the highest average response time. */
public class WRMWorst extends HistoryTable {
    public WRMWorst(String url, String login, String password) {
        super(url, login, password, "WRM", true, KEY, APPLICATION, TRANSACTION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS);
    }
}
