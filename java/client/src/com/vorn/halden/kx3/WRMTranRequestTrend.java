package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.HistoryField.*;

/** WRM hits per transaction, status code and summarization interval. */
public class WRMTranRequestTrend extends HistoryTable {
    public WRMTranRequestTrend(String url, String login, String password) {
        super(url, login, password, "WRM", false, KEY, APPLICATION, HITS, STATUS_CODE, START_TIME, TRANSACTION);
    }
}
