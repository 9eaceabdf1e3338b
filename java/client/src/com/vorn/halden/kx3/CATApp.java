package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** CAT figures per application. */
public class CATApp extends HistoryTable {
    public CATApp(String url, String login, String password) {
        super(url, login, password, "CAT", false, KEY, APPLICATION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS);
    }
}
