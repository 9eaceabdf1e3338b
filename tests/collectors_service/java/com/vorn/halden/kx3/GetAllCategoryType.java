package com.vorn.halden.kx3;

/** Test stand-in for the data-access class GetAllCategoryType: serves the scenario's rows. */
public class GetAllCategoryType extends ScenarioTable {
    public GetAllCategoryType(String url, String login, String password) {
        super(url, login, password);
    }
}
