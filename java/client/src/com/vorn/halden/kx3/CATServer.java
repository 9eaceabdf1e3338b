package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** CAT figures per application and server. */
public class CATServer extends HistoryTable {
    public CATServer(String url, String login, String password) {
        super(url, login, password, "CAT", false, KEY, APPLICATION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS, SERVER);
    }
}
