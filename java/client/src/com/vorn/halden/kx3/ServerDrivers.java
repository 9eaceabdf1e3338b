package com.vorn.halden.kx3;

import java.io.File;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.Driver;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.Properties;
import java.util.ServiceConfigurationError;
import java.util.ServiceLoader;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Connections to a server database (KX3DBTYPE other than sqlite): its JDBC
 * driver and the connection properties that keep a request bounded in time.
 *
 * <p>A driver already on the class path is used as it is. Otherwise the
 * type's archive is loaded from the JDBC directory of the configuration
 * (KX3JDBCPA). The agent's class path names that directory only through its
 * fixed driver archives ({@link #AGENT_DRIVER_ARCHIVES}), so the directory is
 * read back from those entries. A loaded archive stays loaded for the life of
 * the process, as a driver on the class path would.
 */
final class ServerDrivers {
    /** The archives the agent's class path names under the JDBC directory. */
    static final List<String> AGENT_DRIVER_ARCHIVES =
            Collections.unmodifiableList(Arrays.asList("rsqjcc.jar", "rsqjava.zip", "ojdbc14.jar"));
    /** Each type's driver archive, named as Debian installs it in /usr/share/java. */
    private static final Map<String, String> ARCHIVES = Map.of("postgresql", "postgresql.jar");
    /** Seconds to open the connection and to log in; a dead or stalled server fails the request. */
    static final int CONNECT_TIMEOUT_SECONDS = 5;
    static final int LOGIN_TIMEOUT_SECONDS = 10;
    /** Seconds a query may wait for the server's answer. */
    static final int SOCKET_TIMEOUT_SECONDS = 30;

    private static final Map<Path, List<Driver>> LOADED = new ConcurrentHashMap<>();

    private ServerDrivers() {
    }

    /** Opens a connection of the given type; the message names the URL, archive or setting at fault. */
    static Connection connect(String type, String url, Properties properties)
            throws DataAccessException, SQLException {
        Properties all = new Properties();
        all.putAll(properties);
        if (type.equals("postgresql")) {
            all.setProperty("connectTimeout", Integer.toString(CONNECT_TIMEOUT_SECONDS));
            all.setProperty("loginTimeout", Integer.toString(LOGIN_TIMEOUT_SECONDS));
            all.setProperty("socketTimeout", Integer.toString(SOCKET_TIMEOUT_SECONDS));
            all.setProperty("ApplicationName", "kx3agent");
        }
        Connection connection = driver(type, url).connect(url, all);
        if (connection == null) {
            throw new DataAccessException("the JDBC driver does not take the URL " + url);
        }
        return connection;
    }

    /** The driver for a URL: from the class path, else from the JDBC directory. */
    static Driver driver(String type, String url) throws DataAccessException {
        try {
            return DriverManager.getDriver(url);
        } catch (SQLException e) {
            // not on the class path: looked for in the JDBC directory below
        }
        String archive = ARCHIVES.get(type);
        if (archive == null) {
            throw new DataAccessException("no JDBC driver for " + url + " on the class path");
        }
        Path directory = jdbcDirectory(System.getProperty("java.class.path", ""));
        if (directory == null) {
            throw new DataAccessException("no JDBC driver for " + url + " on the class path, and no"
                    + " JDBC directory (KX3JDBCPA) to find " + archive + " in");
        }
        return fromArchive(directory.resolve(archive), url);
    }

    /** The JDBC directory the agent's class path names, or null when it names none. */
    static Path jdbcDirectory(String classPath) {
        for (String entry : classPath.split(File.pathSeparator)) {
            if (entry.isEmpty()) {
                continue;
            }
            Path path = Paths.get(entry);
            Path name = path.getFileName();
            if (name != null && AGENT_DRIVER_ARCHIVES.contains(name.toString())) {
                Path parent = path.toAbsolutePath().getParent();
                return parent == null ? path.toAbsolutePath().getRoot() : parent;
            }
        }
        return null;
    }

    /** The driver in an archive that takes the URL. */
    static Driver fromArchive(Path archive, String url) throws DataAccessException {
        if (!Files.isRegularFile(archive)) {
            throw new DataAccessException("JDBC driver archive " + archive + " does not exist"
                    + " (KX3JDBCPA names its directory)");
        }
        List<Driver> drivers;
        try {
            drivers = LOADED.computeIfAbsent(archive.toAbsolutePath().normalize(), ServerDrivers::load);
        } catch (IllegalStateException e) {
            throw new DataAccessException("cannot load JDBC driver archive " + archive + ": "
                    + e.getMessage(), e);
        }
        for (Driver driver : drivers) {
            try {
                if (driver.acceptsURL(url)) {
                    return driver;
                }
            } catch (SQLException e) {
                // this driver does not take the URL
            }
        }
        throw new DataAccessException("JDBC driver archive " + archive + " has no driver for " + url);
    }

    private static List<Driver> load(Path archive) {
        URL location;
        try {
            location = archive.toUri().toURL();
        } catch (MalformedURLException e) {
            throw new IllegalStateException(e.getMessage(), e);
        }
        // The archive's driver needs only the platform's classes; what the
        // class path holds (another version of the driver, say) stays out of it.
        URLClassLoader loader = new URLClassLoader(new URL[] {location}, ClassLoader.getPlatformClassLoader());
        List<Driver> drivers = new ArrayList<>();
        try {
            for (Driver driver : ServiceLoader.load(Driver.class, loader)) {
                drivers.add(driver);
            }
        } catch (ServiceConfigurationError e) {
            throw new IllegalStateException(e.getMessage(), e);
        }
        return Collections.unmodifiableList(drivers);
    }
}
