package com.vorn.halden.kx3;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Driver;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** Finding a server database's JDBC driver in the directory the agent's class path names. */
public class ServerDriversTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private static final String URL = "jdbc:postgresql://127.0.0.1:1/kx3";

    @Test
    public void theJdbcDirectoryIsReadFromTheAgentsDriverArchives() {
        String[][] cases = {
            // class path, JDBC directory (null: none named)
            {"/opt/kx3/kx3client.jar:/usr/share/java/rsqjcc.jar:/usr/share/java/rsqjava.zip:", "/usr/share/java"},
            {"/a/kx3client.jar:/drivers/ojdbc14.jar", "/drivers"},
            {"/jdk:/a/kx3client.jar:/rsqjcc.jar:/rsqjava.zip:/ojdbc14.jar:", "/"},  // KX3JDBCPA empty
            {"/a/kx3client.jar:/a/postgresql.jar", null},
            {"", null},
            {"::", null},
        };
        for (String[] c : cases) {
            Path found = ServerDrivers.jdbcDirectory(c[0]);
            assertEquals(c[0], c[1], found == null ? null : found.toString());
        }
    }

    @Test
    public void aMissingArchiveIsNamedWithTheSetting() {
        Path archive = temp.getRoot().toPath().resolve("postgresql.jar");
        try {
            ServerDrivers.fromArchive(archive, URL);
            fail("no archive, no driver");
        } catch (DataAccessException e) {
            assertEquals("JDBC driver archive " + archive + " does not exist (KX3JDBCPA names its directory)",
                    e.getMessage());
        }
    }

    @Test
    public void anArchiveWithoutTheDriverIsRefused() throws Exception {
        // A real archive, but the SQLite driver takes no PostgreSQL URL.
        Path archive = Paths.get("/usr/share/java/sqlite-jdbc.jar");
        try {
            ServerDrivers.fromArchive(archive, URL);
            fail("the SQLite driver took " + URL);
        } catch (DataAccessException e) {
            assertEquals("JDBC driver archive " + archive + " has no driver for " + URL, e.getMessage());
        }
    }

    @Test
    public void thePostgresqlDriverIsLoadedFromItsArchiveOnce() throws Exception {
        Path directory = Files.createDirectory(temp.getRoot().toPath().resolve("jdbc"));
        Files.copy(Paths.get("/usr/share/java/postgresql.jar"), directory.resolve("postgresql.jar"));
        Driver driver = ServerDrivers.fromArchive(directory.resolve("postgresql.jar"), URL);
        assertTrue(driver.getClass().getName(), driver.acceptsURL(URL));
        assertEquals(directory.resolve("postgresql.jar").toUri().toURL(),
                driver.getClass().getProtectionDomain().getCodeSource().getLocation());
        assertTrue(driver == ServerDrivers.fromArchive(directory.resolve("postgresql.jar"), URL));
    }

    @Test
    public void anUnknownServerTypeWithoutADriverOnTheClassPathIsRefused() {
        try {
            ServerDrivers.driver("db2", "jdbc:db2://127.0.0.1:1/kx3");
            fail("no DB2 driver here");
        } catch (DataAccessException e) {
            assertEquals("no JDBC driver for jdbc:db2://127.0.0.1:1/kx3 on the class path", e.getMessage());
        }
    }
}
