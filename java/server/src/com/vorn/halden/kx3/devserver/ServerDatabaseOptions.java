package com.vorn.halden.kx3.devserver;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

/**
 * The command-line options that name a server product database, shared by
 * the management server and the feeder: --db-url, --db-user and
 * --db-password-file (the password is read from a file, never given on the
 * command line, where other users could see it).
 */
final class ServerDatabaseOptions {
    static final String USAGE = "--db-url JDBC-URL --db-user NAME --db-password-file FILE";

    private String url;
    private String user;
    private String passwordFile;

    /** Takes one of the options; false when the option is not one of them. */
    boolean take(String option, String value) {
        switch (option) {
            case "--db-url":
                url = value;
                return true;
            case "--db-user":
                user = value;
                return true;
            case "--db-password-file":
                passwordFile = value;
                return true;
            default:
                return false;
        }
    }

    /** The database the options name; null when --db-url was not given. */
    ProductDatabase database() {
        if (url == null) {
            if (user != null || passwordFile != null) {
                throw new IllegalArgumentException("--db-user and --db-password-file need --db-url");
            }
            return null;
        }
        if (user == null || passwordFile == null) {
            throw new IllegalArgumentException("--db-url needs --db-user and --db-password-file");
        }
        String password;
        try {
            String text = new String(Files.readAllBytes(Paths.get(passwordFile)), StandardCharsets.UTF_8);
            int end = text.indexOf('\n');
            password = (end < 0 ? text : text.substring(0, end)).replace("\r", "");
        } catch (IOException e) {
            throw new IllegalArgumentException("cannot read --db-password-file " + passwordFile + ": " + e, e);
        }
        return ProductDatabase.server(url, user, password);
    }
}
