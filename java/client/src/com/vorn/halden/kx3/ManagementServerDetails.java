package com.vorn.halden.kx3;

/** The management server's own details, one row. */
public class ManagementServerDetails extends ServerTable {
    public ManagementServerDetails(String url, String login, String password) {
        super(url, login, password, Layouts.SERVER_DETAILS, "details");
    }
}
