package com.vorn.halden.kx3.e2e;

import static com.vorn.halden.kx3.Fixtures.minutesBefore;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.vorn.halden.kx3.Fixtures;
import com.vorn.halden.kx3.devserver.DevServer;
import com.vorn.halden.kx3.devserver.ProductDatabase;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.AfterClass;
import org.junit.BeforeClass;
import org.junit.ClassRule;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The real agent, the development management server and the data-access
 * classes on a real PostgreSQL cluster, with the demo's schema and seed and
 * this history (relative to now):
 *
 * <pre>
 * aggregates 1 RM-1 anna   -30 min 10 transactions, 12000 ms, min 400, max 3000, 3 over threshold
 *            2 RM-1 bjorn  -25 min  4 transactions,  2000 ms, min 300, max  700
 *            3 RM-5 carlos -20 min  none: min and max -1
 *            4 RM-3 anna   -25 h    outside the 24 hours the history classes read
 * instances  1 RM-1 anna   -10 min transaction 1200 ms, 2 its step 540 ms; 3 RM-6 bjorn -5 min 900 ms
 * </pre>
 *
 * The same world in an SQLite file gives the rows the PostgreSQL answers are
 * compared with. Then the faults: the server down at start, gone mid-run and
 * back (for the history tables and the management server's), a wrong
 * password, a missing table, no driver in KX3JDBCPA.
 */
public class PostgresEndToEndTest {
    @ClassRule
    public static final TemporaryFolder CLUSTER_DIR = new TemporaryFolder();
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private static final String LOGIN = "e2e";
    private static final String LOGIN_PASSWORD = "e2e-login";
    private static final String FAILED = "KX31040W";

    private static PostgresCluster cluster;
    private static List<String> world;

    @BeforeClass
    public static void startCluster() throws Exception {
        long now = System.currentTimeMillis();
        world = Arrays.asList(
                "INSERT INTO aggregate_history VALUES (1, 'RM-1', 'U-ANNA', " + minutesBefore(now, 30)
                        + ", 300, 10, 8, 1, 1, 3, 12000, 400, 3000)",
                "INSERT INTO aggregate_history VALUES (2, 'RM-1', 'U-BJORN', " + minutesBefore(now, 25)
                        + ", 300, 4, 4, 0, 0, 0, 2000, 300, 700)",
                "INSERT INTO aggregate_history VALUES (3, 'RM-5', 'U-CARLOS', " + minutesBefore(now, 20)
                        + ", 300, 0, 0, 0, 0, 0, 0, -1, -1)",
                "INSERT INTO aggregate_history VALUES (4, 'RM-3', 'U-ANNA', " + minutesBefore(now, 25 * 60)
                        + ", 300, 5, 5, 0, 0, 0, 1000, 100, 300)",
                "INSERT INTO instance_history VALUES (1, 'RM-1', 'U-ANNA', 1, NULL, 1, "
                        + minutesBefore(now, 10) + ", 'transaction', 'S', 1200)",
                "INSERT INTO instance_history VALUES (2, 'RM-1', 'U-ANNA', 1, 1, 2, "
                        + minutesBefore(now, 10) + ", 'step', 'S', 540)",
                "INSERT INTO instance_history VALUES (3, 'RM-6', 'U-BJORN', 3, NULL, 1, "
                        + minutesBefore(now, 5) + ", 'transaction', 'F', 900)");
        // The server runs as an unprivileged user, who must reach its directory.
        Files.setPosixFilePermissions(CLUSTER_DIR.getRoot().toPath(), PosixFilePermissions.fromString("rwx--x--x"));
        cluster = new PostgresCluster(CLUSTER_DIR.getRoot().toPath().resolve("cluster"));
        cluster.execute(world.toArray(new String[0]));
    }

    @AfterClass
    public static void stopCluster() throws Exception {
        if (cluster != null) {
            cluster.close();
        }
    }

    /** The agent's configuration for a product database; the management server's port is the same. */
    private static Map<String, List<String>> config(Path dir, int serverPort, List<String> database)
            throws Exception {
        Path key = dir.resolve("kx3agent.key");
        Map<String, List<String>> config = new LinkedHashMap<>();
        config.put("qzmsconfig", Arrays.asList("KX3QZSEC = NO", "KX3WSHOST = 127.0.0.1",
                "KX3WSPORT = " + serverPort, "KX3_LOGIN = " + LOGIN,
                "KX3_PASSWORD = " + AgentRun.encrypt(key, LOGIN_PASSWORD),
                "KX3_KEYSTORE_FILE = " + dir.resolve("agent.jks"),
                "KX3_KEYSTORE_PASSWORD = " + AgentRun.encrypt(key, "store")));
        config.put("qzrtconfig", Arrays.asList("KX3OTOTTS = 24", "KX3INOTTS = 24", "KX3EXPMSG = 7",
                "KX3MAXMSG = 1000"));
        config.put("qzdbconfig", database);
        return config;
    }

    /** The qzdbconfig lines for the cluster, with a password and a JDBC directory. */
    private static List<String> postgresql(Path key, String password, String jdbcDirectory) throws Exception {
        return Arrays.asList("KX3DBTYPE = postgresql", "KX3DBHOST = 127.0.0.1",
                "KX3DBPORT = " + cluster.port(), "KX3DBNAME = " + PostgresCluster.DATABASE,
                "KX3DBUID = " + PostgresCluster.USER, "KX3JDBCPA = " + jdbcDirectory,
                "KX3DBPWD = " + AgentRun.encrypt(key, password));
    }

    private static DevServer server(ProductDatabase database) throws Exception {
        DevServer.Config config = new DevServer.Config();
        config.productDatabase = database;
        config.user = LOGIN;
        config.password = LOGIN_PASSWORD;
        return DevServer.start(config);
    }

    private Path directory(String name) throws Exception {
        return Files.createDirectory(temp.getRoot().toPath().resolve(name));
    }

    /** Every row of an answer with every column but the sample time, in the agent's order. */
    private static List<String> rows(AgentRun.Answer answer) {
        assertNull(answer.error, answer.error);
        List<String> rows = new ArrayList<>();
        for (JsonRow row : answer.rows) {
            Map<String, Object> cells = new LinkedHashMap<>(row.cells);
            cells.remove("sdate_time");
            rows.add(cells.toString());
        }
        return rows;
    }

    private static List<String> columns(AgentRun.Answer answer, String... columns) {
        assertNull(answer.error, answer.error);
        List<String> rows = new ArrayList<>();
        for (JsonRow row : answer.rows) {
            StringBuilder s = new StringBuilder();
            for (String c : columns) {
                s.append(s.length() == 0 ? "" : "|").append(row.get(c));
            }
            rows.add(s.toString());
        }
        return rows;
    }

    private static final String[] TABLES = {"PCYAGTOTOH", "PCYAGTITOH", "PCYGRPSTAT"};

    private static Map<String, List<String>> answers(AgentRun agent) throws Exception {
        Map<String, List<String>> answers = new LinkedHashMap<>();
        for (String table : TABLES) {
            answers.put(table, rows(agent.select("SELECT * FROM " + table)));
        }
        return answers;
    }

    @Test
    public void theAgentAndTheServerAnswerFromPostgresqlAsFromSqlite() throws Exception {
        // The same schema, seed and history in an SQLite file.
        List<String> sqliteWorld = new ArrayList<>(SqlScript.read(System.getProperty("kx3.seed")));
        sqliteWorld.addAll(world);
        Fixtures.database(temp.getRoot().toPath().resolve("product.db"), sqliteWorld.toArray(new String[0]));

        Map<String, List<String>> fromSqlite;
        try (DevServer server = server(ProductDatabase.file(temp.getRoot().toPath().resolve("product.db")))) {
            Path dir = directory("sqlite");
            Path key = dir.resolve("kx3agent.key");
            try (AgentRun agent = new AgentRun(dir, config(dir, server.port(), Arrays.asList(
                    "KX3DBTYPE = sqlite", "KX3DBNAME = " + temp.getRoot().toPath().resolve("product.db"),
                    "KX3JDBCPA = /usr/share/java", "KX3DBPWD = " + AgentRun.encrypt(key, "unused"))))) {
                fromSqlite = answers(agent);
            }
        }

        Path dir = directory("postgresql");
        Path key = dir.resolve("kx3agent.key");
        try (DevServer server = server(ProductDatabase.server(cluster.url(), PostgresCluster.USER,
                        PostgresCluster.PASSWORD));
                AgentRun agent = new AgentRun(dir, config(dir, server.port(),
                        postgresql(key, PostgresCluster.PASSWORD, "/usr/share/java")))) {
            AgentRun.Answer aggregates = agent.select("SELECT * FROM PCYAGTOTOH");
            // Newest first; -1 minimum and maximum read as 0; the interval of 25 hours ago is not read.
            assertEquals(Arrays.asList("3|RM-5|Branch Office|0|0|0|0|carlos|Post deposit",
                            "2|RM-1|Online Shop|4|500|300|700|bjorn|POST /checkout",
                            "1|RM-1|Online Shop|10|1200|400|3000|anna|POST /checkout"),
                    columns(aggregates, "AGGRID", "RELMAPID", "PCYGRPNAME", "TOTALTRANS", "AVGRESPTIM",
                            "MINRESPTIM", "MAXRESPTIM", "USERNAME", "TRANNAME"));
            assertEquals(Arrays.asList("3|RM-6|transaction|900|3", "2|RM-1|step|540|1",
                            "1|RM-1|transaction|1200|1"),
                    columns(agent.select("SELECT * FROM PCYAGTITOH"), "INSTID", "RELMAPID", "INSTTYPE",
                            "RESPTIM", "INSTROOTID"));
            AgentRun.Answer groups = agent.select("SELECT * FROM PCYGRPSTAT");
            assertEquals(Arrays.asList("Branch Office|PG-BRANCH|0", "Online Shop|PG-SHOP|14"),
                    columns(groups, "PCYGRPNAME", "PCYGRPID", "TOTALTRANS"));
            // Every column of every row as the same world gives on SQLite.
            assertEquals(fromSqlite, answers(agent));
            assertEquals("postgresql", propertyValue(agent, 106));
            assertEquals(PostgresCluster.DATABASE, propertyValue(agent, 107));
        }
    }

    /** A value of the agent's PROPERTIES table (the management server's details once it answered). */
    private static String propertyValue(AgentRun agent, long property) throws Exception {
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (true) {
            for (JsonRow row : agent.select("SELECT * FROM PROPERTIES").rows) {
                if (row.number("PROPERTY") == property) {
                    return row.text("VALUE").trim();
                }
            }
            if (System.nanoTime() > deadline) {
                throw new AssertionError("no property " + property);
            }
            Thread.sleep(500);
        }
    }

    /**
     * Waits for a failure record of the message file that holds the text, and
     * returns how many such records there are.
     */
    private static int awaitFailure(Path dir, String text, int atLeast) throws Exception {
        Path file = dir.resolve("kx3msg.log");
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        int found = 0;
        while (System.nanoTime() < deadline) {
            found = 0;
            if (Files.exists(file)) {
                for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                    if (line.contains("^" + FAILED + "^") && line.contains(text)) {
                        found++;
                    }
                }
            }
            if (found >= atLeast) {
                return found;
            }
            Thread.sleep(200);
        }
        throw new AssertionError(found + " " + FAILED + " records with \"" + text + "\" in " + file
                + ", not " + atLeast + ":\n"
                + (Files.exists(file) ? new String(Files.readAllBytes(file), StandardCharsets.UTF_8) : "(no file)"));
    }

    private AgentRun agentOnCluster(String name, String password, String jdbcDirectory) throws Exception {
        // No management server: the history tables read the database only.
        return agentOnCluster(name, password, jdbcDirectory, 9);
    }

    private AgentRun agentOnCluster(String name, String password, String jdbcDirectory, int serverPort)
            throws Exception {
        Path dir = directory(name);
        return new AgentRun(dir, config(dir, serverPort,
                postgresql(dir.resolve("kx3agent.key"), password, jdbcDirectory)));
    }

    private static int count(AgentRun agent, String table) throws Exception {
        AgentRun.Answer answer = agent.select("SELECT * FROM " + table);
        assertNull(answer.error, answer.error);
        return answer.count;
    }

    @Test
    public void theServerDownAtStartAndGoneMidRunFailsTheRequestsUntilItIsBack() throws Exception {
        Path dir = temp.getRoot().toPath().resolve("outage");
        cluster.stop();
        try (DevServer server = server(ProductDatabase.server(cluster.url(), PostgresCluster.USER,
                        PostgresCluster.PASSWORD));
                AgentRun agent = agentOnCluster("outage", PostgresCluster.PASSWORD, "/usr/share/java",
                        server.port())) {
            assertEquals(0, count(agent, "PCYAGTOTOH"));
            assertEquals(0, count(agent, "PCYGRPSTAT"));
            awaitFailure(dir, "DatabaseAgentOTOH: cannot open database " + cluster.url(), 1);
            assertTrue(awaitFailure(dir, "Connection to 127.0.0.1:" + cluster.port() + " refused", 1) >= 1);
            cluster.start();
            assertEquals(3, count(agent, "PCYAGTOTOH"));
            assertEquals(3, count(agent, "PCYAGTITOH"));
            assertEquals(2, count(agent, "PCYGRPSTAT"));
            cluster.stop();
            assertEquals(0, count(agent, "PCYGRPSTAT"));
            assertEquals(0, count(agent, "PCYAGTITOH"));
            assertEquals(0, count(agent, "PCYAGTOTOH"));
            // Reported again after the success in between.
            awaitFailure(dir, "DatabaseAgentOTOH: cannot open database", 2);
            awaitFailure(dir, "DatabaseAgentITOH: cannot open database", 1);
            cluster.start();
            assertEquals(3, count(agent, "PCYAGTOTOH"));
            assertEquals(3, count(agent, "PCYAGTITOH"));
            assertEquals(2, count(agent, "PCYGRPSTAT"));
        } finally {
            cluster.start(); // for the other tests, when a check above failed with it stopped
        }
    }

    @Test
    public void aWrongPasswordFailsTheRequestWithTheServersReason() throws Exception {
        try (AgentRun agent = agentOnCluster("password", "not the password", "/usr/share/java")) {
            assertEquals(0, count(agent, "PCYAGTOTOH"));
            String reason = "password authentication failed for user \"" + PostgresCluster.USER + "\"";
            awaitFailure(temp.getRoot().toPath().resolve("password"), reason, 1);
            assertFalse("the password is not written",
                    new String(Files.readAllBytes(temp.getRoot().toPath().resolve("password/kx3msg.log")),
                            StandardCharsets.UTF_8).contains("not the password"));
        }
    }

    @Test
    public void aMissingTableFailsItsRequestsUntilItIsBack() throws Exception {
        try (AgentRun agent = agentOnCluster("table", PostgresCluster.PASSWORD, "/usr/share/java")) {
            assertEquals(3, count(agent, "PCYAGTITOH"));
            cluster.execute("ALTER TABLE instance_history RENAME TO instance_history_away");
            try {
                assertEquals(0, count(agent, "PCYAGTITOH"));
                // The other table is still served.
                assertEquals(3, count(agent, "PCYAGTOTOH"));
                awaitFailure(temp.getRoot().toPath().resolve("table"),
                        "DatabaseAgentITOH: query on " + cluster.url() + " failed", 1);
                awaitFailure(temp.getRoot().toPath().resolve("table"),
                        "relation \"instance_history\" does not exist", 1);
            } finally {
                cluster.execute("ALTER TABLE instance_history_away RENAME TO instance_history");
            }
            assertEquals(3, count(agent, "PCYAGTITOH"));
        }
    }

    @Test
    public void aJdbcDirectoryWithoutTheDriverFailsTheRequestNamingTheArchive() throws Exception {
        Path empty = directory("no-driver-here");
        try (AgentRun agent = agentOnCluster("driver", PostgresCluster.PASSWORD, empty.toString())) {
            assertEquals(0, count(agent, "PCYAGTOTOH"));
            awaitFailure(temp.getRoot().toPath().resolve("driver"), "JDBC driver archive "
                    + empty.resolve("postgresql.jar") + " does not exist (KX3JDBCPA", 1);
        }
    }
}
