package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** WRM hits per application and status code. */
public class WRMAppRequest extends HistoryTable {
    public WRMAppRequest(String url, String login, String password) {
        super(url, login, password, "WRM", false, KEY, APPLICATION, HITS, STATUS_CODE);
    }
}
