package com.vorn.halden.kx3;

/** The category types known to the management server. */
public class GetAllCategoryType extends ServerTable {
    public GetAllCategoryType(String url, String login, String password) {
        super(url, login, password, Layouts.CATEGORY_TYPES, "categorytypes");
    }
}
