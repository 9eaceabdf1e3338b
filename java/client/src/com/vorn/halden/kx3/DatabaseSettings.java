package com.vorn.halden.kx3;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.util.Locale;
import java.util.Properties;

/**
 * The product database settings of the agent's configuration, and the JDBC
 * connection they lead to. The default type is an embedded SQLite file; the
 * server types build their usual JDBC URL from host, port and name, and the
 * queries use portable SQL, so a server database needs only its driver
 * ({@link ServerDrivers}).
 */
public final class DatabaseSettings {
    /** How long a reader waits for a writer's lock before the request fails. */
    static final int BUSY_TIMEOUT_MS = 2000;

    public final String type;
    public final String host;
    public final String port;
    public final String name;
    public final String user;
    public final String password;

    private DatabaseSettings(String type, String host, String port, String name, String user,
            String password) {
        this.type = type;
        this.host = host;
        this.port = port;
        this.name = name;
        this.user = user;
        this.password = password;
    }

    public static DatabaseSettings of(String type, String host, String port, String name,
            String user, String password) {
        return new DatabaseSettings(clean(type).toLowerCase(Locale.ROOT), clean(host), clean(port),
                clean(name), clean(user), password == null ? "" : password);
    }

    private static String clean(String s) {
        return s == null ? "" : s.trim();
    }

    private boolean isSqlite() {
        return type.isEmpty() || type.equals("sqlite");
    }

    /** The JDBC URL; an error naming the type or the missing setting when none can be built. */
    public String jdbcUrl() throws DataAccessException {
        if (name.isEmpty()) {
            throw new DataAccessException("no database name (KX3DBNAME) given");
        }
        if (isSqlite()) {
            return "jdbc:sqlite:" + name;
        }
        String server = (host.isEmpty() ? "localhost" : host) + (port.isEmpty() ? "" : ":" + port);
        switch (type) {
            case "postgresql":
                return "jdbc:postgresql://" + server + "/" + name;
            case "mysql":
            case "mariadb":
                return "jdbc:" + type + "://" + server + "/" + name;
            case "db2":
                return "jdbc:db2://" + server + "/" + name;
            case "oracle":
                return "jdbc:oracle:thin:@//" + server + "/" + name;
            case "sqlserver":
                return "jdbc:sqlserver://" + server + ";databaseName=" + name;
            default:
                throw new DataAccessException("unknown database type \"" + type
                        + "\" (KX3DBTYPE): use sqlite, postgresql, mysql, mariadb, db2, oracle"
                        + " or sqlserver");
        }
    }

    /**
     * Opens a read-only connection. An SQLite file must exist: opening a
     * missing one would create an empty database instead of reporting it.
     */
    public Connection connect() throws DataAccessException {
        String jdbcUrl = jdbcUrl();
        Properties properties = new Properties();
        if (!user.isEmpty()) {
            properties.setProperty("user", user);
            properties.setProperty("password", password);
        }
        if (isSqlite()) {
            Path file = Paths.get(name);
            if (!Files.isRegularFile(file)) {
                throw new DataAccessException("product database file " + file.toAbsolutePath()
                        + " does not exist");
            }
            properties.setProperty("open_mode", "1"); // read-only
            properties.setProperty("busy_timeout", Integer.toString(BUSY_TIMEOUT_MS));
        }
        try {
            // SQLite takes read-only as an open mode above; the others as a connection flag.
            Connection connection = isSqlite() ? DriverManager.getConnection(jdbcUrl, properties)
                    : ServerDrivers.connect(type, jdbcUrl, properties);
            if (!isSqlite()) {
                try {
                    connection.setReadOnly(true);
                } catch (SQLException e) {
                    connection.close();
                    throw e;
                }
            }
            return connection;
        } catch (SQLException e) {
            throw new DataAccessException("cannot open database " + jdbcUrl + ": " + e.getMessage(), e);
        }
    }
}
