package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** CAT figures per transaction. */
public class CATTran extends HistoryTable {
    public CATTran(String url, String login, String password) {
        super(url, login, password, "CAT", false, KEY, APPLICATION, TRANSACTION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS);
    }
}
