package com.vorn.halden.kx3.devserver;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.SQLException;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** How the management server and the feeder name the product database. */
public class ProductDatabaseTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    @Test
    public void typeNameAndLocationOfEachKind() {
        Object[][] cases = {
            // database, type, name, location
            {ProductDatabase.file(Paths.get("/var/lib/kx3/product.db")), "sqlite", "product.db", "/var/lib/kx3/product.db"},
            {ProductDatabase.server("jdbc:postgresql://127.0.0.1:5432/kx3demo", "u", "p"), "postgresql",
                "kx3demo", "jdbc:postgresql://127.0.0.1:5432/kx3demo"},
            {ProductDatabase.server("jdbc:postgresql://db.example:5432/kx3?ssl=true", "u", "p"), "postgresql",
                "kx3", "jdbc:postgresql://db.example:5432/kx3?ssl=true"},
            {ProductDatabase.server("jdbc:mariadb://127.0.0.1/", "u", "p"), "mariadb",
                "jdbc:mariadb://127.0.0.1/", "jdbc:mariadb://127.0.0.1/"},
        };
        for (Object[] c : cases) {
            ProductDatabase db = (ProductDatabase) c[0];
            assertEquals(c[3], db.location());
            assertEquals(c[1], db.type());
            assertEquals(c[2], db.name());
        }
    }

    @Test
    public void aServerDatabaseNeedsAServerUrl() {
        for (String url : new String[] {null, "", "postgresql://127.0.0.1/kx3", "jdbc:sqlite:/tmp/product.db"}) {
            try {
                ProductDatabase.server(url, "u", "p");
                fail("taken: " + url);
            } catch (IllegalArgumentException e) {
                assertTrue(e.getMessage(), e.getMessage().contains("is not the JDBC URL of a server database"));
            }
        }
    }

    @Test
    public void aMissingFileIsReportedNotCreated() {
        Path missing = temp.getRoot().toPath().resolve("product.db");
        for (boolean writing : new boolean[] {false, true}) {
            try {
                ProductDatabase db = ProductDatabase.file(missing);
                if (writing) {
                    db.openForWriting().close();
                } else {
                    db.openReadOnly().close();
                }
                fail("opened " + missing);
            } catch (SQLException e) {
                assertEquals("product database " + missing + " does not exist", e.getMessage());
            }
            assertTrue(Files.notExists(missing));
        }
    }

    @Test
    public void theServerOptionsComeTogetherAndReadThePasswordFromAFile() throws Exception {
        Path passwordFile = temp.getRoot().toPath().resolve("db.pw");
        Files.write(passwordFile, "s3cret pass\r\nignored\n".getBytes(StandardCharsets.UTF_8));
        assertNull(new ServerDatabaseOptions().database());

        ServerDatabaseOptions all = new ServerDatabaseOptions();
        assertTrue(all.take("--db-url", "jdbc:postgresql://127.0.0.1:1/kx3"));
        assertTrue(all.take("--db-user", "kx3demo"));
        assertTrue(all.take("--db-password-file", passwordFile.toString()));
        assertEquals(false, all.take("--db", "product.db"));
        assertEquals("kx3", all.database().name());

        String[][] incomplete = {
            // options given, message
            {"--db-url", "--db-url needs --db-user and --db-password-file"},
            {"--db-user", "--db-user and --db-password-file need --db-url"},
            {"--db-password-file", "--db-user and --db-password-file need --db-url"},
        };
        for (String[] c : incomplete) {
            ServerDatabaseOptions options = new ServerDatabaseOptions();
            options.take(c[0], c[0].equals("--db-url") ? "jdbc:postgresql://127.0.0.1:1/kx3" : "x");
            try {
                options.database();
                fail(c[0] + " alone was taken");
            } catch (IllegalArgumentException e) {
                assertEquals(c[1], e.getMessage());
            }
        }

        ServerDatabaseOptions unreadable = new ServerDatabaseOptions();
        unreadable.take("--db-url", "jdbc:postgresql://127.0.0.1:1/kx3");
        unreadable.take("--db-user", "kx3demo");
        unreadable.take("--db-password-file", temp.getRoot().toPath().resolve("none").toString());
        try {
            unreadable.database();
            fail("no password file, no database");
        } catch (IllegalArgumentException e) {
            assertTrue(e.getMessage(), e.getMessage().startsWith("cannot read --db-password-file "));
        }
    }
}
