package com.vorn.halden.kx3.devserver;

import java.net.URI;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.util.Properties;

/**
 * Where the management server and the feeder find the product database: an
 * SQLite file, or a server database by its JDBC URL, user and password (the
 * PostgreSQL driver is on the archive's manifest class path). Each caller
 * opens a connection per use and closes it, so a server that went away and
 * came back is simply found again.
 */
public final class ProductDatabase {
    /** How long a reader waits for a writer's lock on the SQLite file before it fails. */
    private static final int SQLITE_BUSY_TIMEOUT_MS = 2000;
    /** Seconds to connect to a server database; a dead server fails the request, not the process. */
    private static final int CONNECT_TIMEOUT_SECONDS = 5;

    private final Path file;
    private final String url;
    private final String user;
    private final String password;

    private ProductDatabase(Path file, String url, String user, String password) {
        this.file = file;
        this.url = url;
        this.user = user;
        this.password = password;
    }

    /** An SQLite database file. */
    public static ProductDatabase file(Path file) {
        if (file == null) {
            throw new IllegalArgumentException("no product database file given");
        }
        return new ProductDatabase(file, null, "", "");
    }

    /** A server database, such as "jdbc:postgresql://127.0.0.1:5432/kx3". */
    public static ProductDatabase server(String url, String user, String password) {
        if (url == null || !url.startsWith("jdbc:") || url.startsWith("jdbc:sqlite:")) {
            throw new IllegalArgumentException("\"" + url + "\" is not the JDBC URL of a server"
                    + " database (an SQLite file is given as a file)");
        }
        return new ProductDatabase(null, url, user == null ? "" : user, password == null ? "" : password);
    }

    /** "sqlite", or the JDBC URL's sub-protocol ("postgresql"). */
    public String type() {
        if (file != null) {
            return "sqlite";
        }
        int colon = url.indexOf(':', 5);
        return colon < 0 ? url.substring(5) : url.substring(5, colon);
    }

    /** The file's name, or the database name at the end of the URL. */
    public String name() {
        if (file != null) {
            return file.getFileName().toString();
        }
        try {
            String path = URI.create(url.substring(5)).getPath();
            if (path != null && path.length() > 1) {
                return path.substring(1);
            }
        } catch (IllegalArgumentException e) {
            // not a hierarchical URL: named by the whole URL
        }
        return url;
    }

    /** Where it is, for messages: the file's path or the URL (which holds no password). */
    public String location() {
        return file != null ? file.toAbsolutePath().toString() : url;
    }

    /** A read-only connection for answering requests. */
    public Connection openReadOnly() throws SQLException {
        if (file != null) {
            requireFile();
            Properties properties = new Properties();
            properties.setProperty("open_mode", "1"); // read-only
            properties.setProperty("busy_timeout", Integer.toString(SQLITE_BUSY_TIMEOUT_MS));
            return DriverManager.getConnection("jdbc:sqlite:" + file, properties);
        }
        Connection connection = DriverManager.getConnection(url, serverProperties());
        try {
            connection.setReadOnly(true);
        } catch (SQLException e) {
            connection.close();
            throw e;
        }
        return connection;
    }

    /** A connection that writes, for the feeder. */
    public Connection openForWriting() throws SQLException {
        if (file != null) {
            requireFile();
            return DriverManager.getConnection("jdbc:sqlite:" + file);
        }
        return DriverManager.getConnection(url, serverProperties());
    }

    private void requireFile() throws SQLException {
        // Opening a missing file would create an empty database instead of reporting it.
        if (!Files.isRegularFile(file)) {
            throw new SQLException("product database " + file.toAbsolutePath() + " does not exist");
        }
    }

    private Properties serverProperties() {
        Properties properties = new Properties();
        properties.setProperty("user", user);
        properties.setProperty("password", password);
        if (type().equals("postgresql")) {
            properties.setProperty("connectTimeout", Integer.toString(CONNECT_TIMEOUT_SECONDS));
            properties.setProperty("ApplicationName", "kx3devserver");
        }
        return properties;
    }
}
