package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** WRM hits per transaction and status code. */
public class WRMTranRequest extends HistoryTable {
    public WRMTranRequest(String url, String login, String password) {
        super(url, login, password, "WRM", false, KEY, APPLICATION, HITS, STATUS_CODE, TRANSACTION);
    }
}
