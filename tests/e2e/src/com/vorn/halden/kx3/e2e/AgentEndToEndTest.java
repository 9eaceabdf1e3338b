package com.vorn.halden.kx3.e2e;

import static com.vorn.halden.kx3.Fixtures.aggregate;
import static com.vorn.halden.kx3.Fixtures.instance;
import static com.vorn.halden.kx3.Fixtures.minutesBefore;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import com.vorn.halden.kx3.Fixtures;
import com.vorn.halden.kx3.devserver.DevServer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The real agent over a small world. History (relative to now, window of
 * 8 hours):
 *
 * <pre>
 * instances  -5 min WRM Shop "GET /"     web1 10.0.0.1 200  100 ms (60/30/10)    no alert
 *            -6 min WRM Shop "GET /"     web2 10.0.0.2 404  300 ms (180/90/30)   alert
 *            -7 min WRM Shop "POST /buy" web1 10.0.0.1 200 1000 ms (600/300/100) alert
 *            -9 h   WRM Shop "GET /"     web1 10.0.0.1 200 5000 ms: outside the window
 * aggregates -10 min CAT Teller "Deposit" core desk7 200: 4 hits, totals 6000 (3000/1000/2000), 1 alert
 * </pre>
 *
 * and a product database with one policy group, its policy and one agent's
 * two intervals (6 transactions), served by the development management
 * server over HTTP or HTTPS.
 */
public class AgentEndToEndTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private static final String LOGIN = "e2e";
    private static final String PASSWORD = "e2e-pass word";
    private static final String KEY_STORE_PASSWORD = "e2e-store";

    private Path dir;
    private DevServer server;

    @Before
    public void world() throws Exception {
        dir = temp.getRoot().toPath();
        long now = System.currentTimeMillis();
        Fixtures.lines(dir.resolve("instagg.dat"),
                instance(minutesBefore(now, 5), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 100, 60, 30, 10, 0),
                instance(minutesBefore(now, 6), "WRM", "Shop", "GET /", "web2", "10.0.0.2", 404, 300, 180, 90, 30, 1),
                instance(minutesBefore(now, 7), "WRM", "Shop", "POST /buy", "web1", "10.0.0.1", 200, 1000, 600, 300, 100, 1),
                instance(minutesBefore(now, 9 * 60), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 5000, 0, 0, 0, 1));
        Fixtures.lines(dir.resolve("aggragg.dat"),
                aggregate(minutesBefore(now, 10), 600, "CAT", "Teller", "Deposit", "core", "desk7", 200, 4, 6000, 3000, 1000, 2000, 1));
        Fixtures.database(dir.resolve("product.db"),
                "INSERT INTO category_types VALUES (7, 'Web Applications')",
                "INSERT INTO policy_groups VALUES ('G1', 'Shop', 7)",
                "INSERT INTO policies VALUES ('P1', 'G1', 'Checkout', 'Transaction response time', 1000, 'Probes')",
                "INSERT INTO agents VALUES ('A', 'probe-a', 1)",
                "INSERT INTO applications VALUES ('APP', 'Shop', 'WRM', 'Commerce', 'prod', '')",
                "INSERT INTO transactions VALUES ('T1', 'APP', 'POST /checkout', 'T-1', 1000, '')",
                "INSERT INTO users VALUES ('U1', 'anna')",
                "INSERT INTO relation_maps VALUES ('RA', 'P1', 'A', 'T1')",
                "INSERT INTO aggregate_history VALUES (1, 'RA', 'U1', " + minutesBefore(now, 20)
                        + ", 300, 4, 3, 1, 0, 1, 2400, 200, 1200)",
                "INSERT INTO aggregate_history VALUES (2, 'RA', 'U1', " + minutesBefore(now, 10)
                        + ", 300, 2, 2, 0, 0, 0, 800, 300, 500)");
    }

    @After
    public void stop() {
        if (server != null) {
            server.close();
        }
    }

    private void startServer(boolean https) throws Exception {
        DevServer.Config config = new DevServer.Config();
        config.database = dir.resolve("product.db");
        config.user = LOGIN;
        config.password = PASSWORD;
        if (https) {
            Path serverStore = dir.resolve("server.p12");
            Path certificate = dir.resolve("server.crt");
            keytool("-genkeypair", "-alias", "kx3devserver", "-keyalg", "RSA", "-keysize", "2048",
                    "-validity", "2", "-dname", "CN=localhost", "-ext", "SAN=ip:127.0.0.1,dns:localhost",
                    "-keystore", serverStore.toString(), "-storepass", "server-store");
            keytool("-exportcert", "-alias", "kx3devserver", "-keystore", serverStore.toString(),
                    "-storepass", "server-store", "-file", certificate.toString());
            keytool("-importcert", "-noprompt", "-alias", "kx3devserver", "-file", certificate.toString(),
                    "-keystore", dir.resolve("agent.jks").toString(), "-storepass", KEY_STORE_PASSWORD);
            config.keyStore = serverStore;
            config.keyStorePassword = "server-store";
        }
        server = DevServer.start(config);
    }

    private static void keytool(String... args) throws Exception {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("kx3.keytool", "keytool"));
        command.addAll(Arrays.asList(args));
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue("keytool timed out", p.waitFor(60, TimeUnit.SECONDS));
        assertEquals(output, 0, p.exitValue());
    }

    private AgentRun agent(boolean https, String password) throws Exception {
        Path key = dir.resolve("kx3agent.key");
        Map<String, List<String>> config = new LinkedHashMap<>();
        config.put("qzmsconfig", Arrays.asList(
                "KX3QZSEC = " + (https ? "YES" : "NO"),
                "KX3WSHOST = 127.0.0.1",
                "KX3WSPORT = " + server.port(),
                "KX3_LOGIN = " + LOGIN,
                "KX3_PASSWORD = " + AgentRun.encrypt(key, password),
                "KX3_KEYSTORE_FILE = " + dir.resolve("agent.jks"),
                "KX3_KEYSTORE_PASSWORD = " + AgentRun.encrypt(key, KEY_STORE_PASSWORD)));
        config.put("qzrtconfig", Arrays.asList("KX3OTOTTS = 24", "KX3INOTTS = 24", "KX3EXPMSG = 7",
                "KX3MAXMSG = 1000"));
        config.put("qzdbconfig", Arrays.asList("KX3DBTYPE = sqlite", "KX3DBHOST = localhost",
                "KX3DBPORT = 0", "KX3DBNAME = " + dir.resolve("product.db"), "KX3DBUID = e2e",
                "KX3JDBCPA = /usr/share/java", "KX3DBPWD = " + AgentRun.encrypt(key, "db-pass")));
        config.put("qzeuconfig", Arrays.asList("KX3HRSDISP = 8", "KX3SUMMINT = 1440"));
        return new AgentRun(dir, config);
    }

    /** The rows of an answer as "cell|cell|..." of the named columns. */
    private static List<String> rows(AgentRun.Answer answer, String... columns) {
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

    private static final String[] FIGURES = {"PHIT", "AVGRT", "DECOMPT1", "DECOMPT2", "DECOMPT3", "ALERTT"};

    private static String[] columns(String... names) {
        List<String> all = new ArrayList<>();
        for (String n : names) {
            if (n.equals("*")) {
                all.addAll(Arrays.asList(FIGURES));
            } else {
                all.add(n);
            }
        }
        return all.toArray(new String[0]);
    }

    /** The history tables, whose collectors read the files the agent's working directory holds. */
    private void checkHistoryTables(AgentRun agent) throws Exception {
        // Shop: 3 hits, (100+300+1000)/3 = 467, 840/3 = 280, 420/3 = 140, 140/3 = 47, 2 alerts.
        assertEquals(Arrays.asList("Shop|3|467|280|140|47|2"),
                rows(agent.select("SELECT * FROM WRMAPP"), columns("APPNAME", "*")));
        assertEquals(Arrays.asList("Teller|4|1500|750|250|500|1"),
                rows(agent.select("SELECT * FROM CATAPP"), columns("APPNAME", "*")));
        assertEquals(Arrays.asList("Shop|GET /|2|200|120|60|20|1", "Shop|POST /buy|1|1000|600|300|100|1"),
                rows(agent.select("SELECT * FROM WRMTRAN"), columns("APPNAME", "TRANNAME", "*")));
        assertEquals(Arrays.asList("Shop|web1|2|550|330|165|55|1", "Shop|web2|1|300|180|90|30|1"),
                rows(agent.select("SELECT * FROM WRMSERVER"), columns("APPNAME", "SERVNAME", "*")));
        assertEquals(Arrays.asList("Shop|GET /|1|200", "Shop|GET /|1|404", "Shop|POST /buy|1|200"),
                rows(agent.select("SELECT * FROM WRMTRANREQ"), "APPNAME", "TRANNAME", "PHIT", "STATCODE"));
        AgentRun.Answer worst = agent.select("SELECT * FROM WRMWORST");
        assertEquals(Arrays.asList("POST /buy|1000", "GET /|200"), rows(worst, "TRANNAME", "AVGRT"));
        assertEquals(worst.rows.get(0).text("SDATE_TIME"), worst.rows.get(0).text("STARTTIME"));
        // One day per interval: the trend rows add up to the current figures.
        AgentRun.Answer trend = agent.select("SELECT * FROM WRMATREND");
        long hits = 0;
        for (JsonRow row : trend.rows) {
            hits += row.number("PHIT");
            assertEquals(1440, row.number("RTSPAN"));
            assertTrue(row.text("STARTTIME"), row.text("STARTTIME").matches("1\\d{15}"));
        }
        assertEquals(3, hits);
        // The framework's filters apply to the rows the collector built.
        assertEquals(1, agent.select("SELECT * FROM WRMTRAN WHERE AVGRT > 500").count);
        assertEquals(0, agent.select("SELECT * FROM WRMAPP WHERE AVGRT > 500").count);
    }

    @Test
    public void overHttp() throws Exception {
        startServer(false);
        try (AgentRun agent = agent(false, PASSWORD)) {
            checkHistoryTables(agent);
            checkServerTables(agent, true);
            agent.awaitMessage("KX31036I");
            checkAgentTables(agent, true);
        }
    }

    @Test
    public void overHttpsWithTheKeyStore() throws Exception {
        startServer(true);
        try (AgentRun agent = agent(true, PASSWORD)) {
            checkHistoryTables(agent);
            checkServerTables(agent, true);
            assertTrue(agent.awaitMessage("KX31036I").contains("https://127.0.0.1:" + server.port()));
        }
    }

    @Test
    public void aWrongPasswordGivesNoServerRowsAndAnErrorRecord() throws Exception {
        startServer(false);
        try (AgentRun agent = agent(false, "not the password")) {
            checkServerTables(agent, false);
            String record = agent.awaitMessage("KX31038E");
            checkAgentTables(agent, false);
            assertTrue(record, record.contains(LOGIN));
            // The history files do not need the server.
            assertEquals(1, agent.select("SELECT * FROM WRMAPP").count);
        }
    }

    /**
     * The agent's own tables: its message file as the log worker wrote it,
     * and its properties with the management server's details when the
     * server answers.
     */
    private void checkAgentTables(AgentRun agent, boolean loggedIn) throws Exception {
        String state = loggedIn ? "KX31036I|0|kx3LogWorker" : "KX31038E|2|kx3LogWorker";
        assertTrue(rows(agent.select("SELECT * FROM MESSAGELOG"), "MSGID", "SEVERITY", "MSGSOURCE")
                .contains(state));
        AgentRun.Answer answer = agent.select("SELECT * FROM PROPERTIES");
        assertNull(answer.error, answer.error);
        Map<Long, String> values = new LinkedHashMap<>();
        for (JsonRow row : answer.rows) {
            values.put(row.number("PROPERTY"), row.text("VALUE"));
        }
        assertEquals(loggedIn ? 25 : 12, values.size());
        assertEquals("KX3 agent for transaction response time monitoring", values.get(202L));
        assertTrue(values.get(220L), Long.parseLong(values.get(220L).trim()) > 0);
        if (loggedIn) {
            assertEquals("http://127.0.0.1:" + server.port() + "/ostr/services/DAV", values.get(130L));
            assertEquals("RUNNING", values.get(101L));
            assertEquals("kx3 development management server", values.get(103L));
            assertEquals("sqlite", values.get(106L));
            assertEquals("product.db", values.get(107L));
            assertEquals("1", values.get(126L));  // one agent
            assertEquals("3", values.get(125L));  // one agent, one relation map, one policy
        } else {
            assertEquals("The link to the management server has not been checked yet.", values.get(102L));
        }
    }

    /**
     * Tables answered by the management server and the product database.
     */
    private void checkServerTables(AgentRun agent, boolean loggedIn) throws Exception {
        AgentRun.Answer groups = agent.select("SELECT * FROM PCYGRPSTAT");
        assertEquals(loggedIn ? Arrays.asList("Shop|G1|6|1|1|1") : Arrays.asList(),
                rows(groups, "PCYGRPNAME", "PCYGRPID", "TOTALTRANS", "PERFVLTN", "AVAVIOLTNS", "TOTALPCYS"));
        AgentRun.Answer types = agent.select("SELECT * FROM CATTYPE");
        assertEquals(loggedIn ? Arrays.asList("Web Applications") : Arrays.asList(),
                rows(types, "CATEGTYPE"));
        AgentRun.Answer history = agent.select("SELECT * FROM PCYAGTOTOH");
        // The database does not depend on the server's login.
        assertEquals(Arrays.asList("RA|2|400|0", "RA|4|600|1"),
                rows(history, "RELMAPID", "TOTALTRANS", "AVGRESPTIM", "THRSHVIOLS"));
        String transactionKeys = " WHERE PCYGRPNAME = 'Shop' AND PCYGRPID = 'G1' AND PCYID = 'P1' AND AGTID = 'A'";
        AgentRun.Answer transactions = agent.select("SELECT * FROM TRANNAME" + transactionKeys);
        assertEquals(loggedIn ? Arrays.asList("RA|probe-a|probe-a|Shop|POST /checkout|Checkout|ONLINE|T-1")
                        : Arrays.asList(),
                rows(transactions, "RELMAPID", "AGTNAME", "UNAME", "APPNAME", "TRANAME", "PCYNAME",
                        "AGTAVASTAT", "TRNUM"));
        AgentRun.Answer transaction = agent.select("SELECT * FROM TRANPROP" + transactionKeys + " AND RELMAPID = 'RA'");
        assertEquals(loggedIn ? Arrays.asList("91|POST /checkout", "90|probe-a", "20|Checkout", "0|Shop",
                        "1|ONLINE", "5|1", "6|1") : Arrays.asList(),
                rows(transaction, "PROPERTY", "VALUE"));
    }
}
