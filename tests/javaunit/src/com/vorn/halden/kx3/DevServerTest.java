package com.vorn.halden.kx3;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.vorn.halden.kx3.devserver.DevServer;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.URL;
import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Base64;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The development management server and the classes that ask it, over a
 * small product database: one group, one policy (threshold 1000 ms) whose
 * transaction two agents measure. Agent A (online) has two intervals in the
 * window: 4 transactions (3 succeeded, 1 failed, 1 over threshold, 2400 ms
 * in all, 200 to 1200 ms) and 2 transactions (800 ms in all, 300 to 500 ms);
 * agent B (offline) has none in the window, only one 30 hours old.
 */
public class DevServerTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private Path dir;
    private DevServer server;
    private long now;

    private static String interval(int id, String relmap, long start, int count, int success,
            int failed, int violations, int totalMs, int min, int max) {
        return "INSERT INTO aggregate_history VALUES (" + id + ", '" + relmap + "', 'U1', " + start
                + ", 300, " + count + ", " + success + ", " + failed + ", 0, " + violations + ", "
                + totalMs + ", " + min + ", " + max + ")";
    }

    @Before
    public void world() throws Exception {
        dir = temp.getRoot().toPath();
        now = System.currentTimeMillis();
        Path db = Fixtures.database(dir.resolve("product.db"),
                "INSERT INTO category_types VALUES (7, 'Web Applications')",
                "INSERT INTO category_types VALUES (3, 'Back Office')",
                "INSERT INTO policy_groups VALUES ('G1', 'Shop', 7)",
                "INSERT INTO policies VALUES ('P1', 'G1', 'Checkout', 'Transaction response time', 1000, 'Probes')",
                "INSERT INTO agents VALUES ('A', 'probe-a', 1)",
                "INSERT INTO agents VALUES ('B', 'probe-b', 0)",
                "INSERT INTO applications VALUES ('APP', 'Shop', 'WRM', 'Commerce', 'prod', 'tier=gold')",
                "INSERT INTO transactions VALUES ('T1', 'APP', 'POST /checkout', 'T-1', 1000, 'method=POST')",
                "INSERT INTO users VALUES ('U1', 'anna')",
                "INSERT INTO relation_maps VALUES ('RA', 'P1', 'A', 'T1')",
                "INSERT INTO relation_maps VALUES ('RB', 'P1', 'B', 'T1')",
                "INSERT INTO topology_nodes VALUES ('RA', 1, NULL, 'web', 'web1.example', 'web1', 'Shop', 'Commerce', 'prod', 40)",
                "INSERT INTO topology_nodes VALUES ('RA', 2, 1, 'database', 'db1.example', 'db1', 'Shop', 'Commerce', 'prod', 60)",
                interval(1, "RA", now - 20 * 60_000, 4, 3, 1, 1, 2400, 200, 1200),
                interval(2, "RA", now - 10 * 60_000, 2, 2, 0, 0, 800, 300, 500),
                interval(3, "RB", now - 30 * 3_600_000L, 9, 9, 0, 9, 90000, 9000, 11000));
        DevServer.Config config = new DevServer.Config();
        config.database = db;
        config.user = "admin";
        config.password = "s3cret";
        server = DevServer.start(config);
    }

    @After
    public void stop() {
        if (server != null) {
            server.close();
        }
    }

    private static List<String> ask(DataAccess access, Layout layout) {
        assertEquals(access.lastError(), 0, access.makeRequest());
        return Fixtures.rows(access, layout);
    }

    @Test
    public void policyFiguresAreSumsOfTheIntervalsInTheWindow() {
        String url = server.url();
        DBLevelTwo policies = new DBLevelTwo(url, "admin", "s3cret");
        policies.setFilters("G1");
        // 6 transactions, 3200 ms: average 533; 5 of 6 available (83%), 1 of 6 over (17%);
        // 2 agents, 1 online (50%).
        assertEquals(Arrays.asList("P1|Checkout|VIOLATION|Response time over threshold"
                + "|Transaction response time|Probes|" + lastViolation() + "|1000 ms|"
                + lastUpload() + "|2|50|533|1200|200|1|1|6|1|1|300|24|1"
                + "|Some transactions failed|DEGRADED|83|17"), ask(policies, Layouts.DB_LEVEL_TWO));

        DBLevelThree agents = new DBLevelThree(url, "admin", "s3cret");
        agents.setFilters("P1");
        List<String> rows = ask(agents, Layouts.DB_LEVEL_THREE);
        assertEquals(2, rows.size());
        assertTrue(rows.get(1), rows.get(1).startsWith("P1|RB|B|Checkout|UNKNOWN|No data in the window"
                + "|Transaction response time|probe-b|OFFLINE|Agent offline||1000 ms||-1|-1|-1|-1|-1|0|-1|-1|0|24"));

        DBLevelOne groups = new DBLevelOne(url, "admin", "s3cret");
        List<String> group = ask(groups, Layouts.DB_LEVEL_ONE);
        assertEquals(1, group.size());
        assertTrue(group.get(0), group.get(0).endsWith("|50|1|1|1|1|6|1|1|24|1|2|Web Applications"
                + "|Some transactions failed|DEGRADED|100|83|17|7"));

        DBLevelFour transactions = new DBLevelFour(url, "admin", "s3cret");
        transactions.setFilters("P1", "A");
        assertEquals(Arrays.asList("300|24|533|1200|200|6|1|17|1|83|5|1|0|RA|APP|probe-a|probe-a"
                + "|Shop|tier=gold|POST /checkout|method=POST|T1|Checkout|VIOLATION"
                + "|Response time over threshold|Some transactions failed|DEGRADED|ONLINE|Agent online|"
                + lastViolation() + "|1000 ms|T-1"), ask(transactions, Layouts.DB_LEVEL_FOUR));

        AggregatesOverTime overTime = new AggregatesOverTime(url, "admin", "s3cret");
        overTime.setFilters("RA", 1);
        rows = ask(overTime, Layouts.AGGREGATES_OVER_TIME);
        assertEquals(2, rows.size());
        assertTrue(rows.get(0), rows.get(0).endsWith("|300|600|200|1200|4|1|1|0"));
        assertTrue(rows.get(1), rows.get(1).endsWith("|300|400|300|500|2|0|0|0"));

        GetAllCategoryType types = new GetAllCategoryType(url, "admin", "s3cret");
        assertEquals(Arrays.asList("Back Office", "Web Applications"), ask(types, Layouts.CATEGORY_TYPES));
    }

    /** The end of the interval with the violation, as YYMMDDHHMM. */
    private String lastViolation() {
        return Timestamps.minute(now - 20 * 60_000 + 300_000);
    }

    /** The end of the newest interval. */
    private String lastUpload() {
        return Timestamps.minute(now - 10 * 60_000 + 300_000);
    }

    private static final class Answer {
        final int status;
        final String body;

        Answer(int status, String body) {
            this.status = status;
            this.body = body;
        }
    }

    private Answer raw(String method, String path, String user, String password) throws IOException {
        HttpURLConnection c = (HttpURLConnection) new URL("http://127.0.0.1:" + server.port() + path)
                .openConnection();
        c.setRequestMethod(method);
        if (user != null) {
            c.setRequestProperty("Authorization", "Basic " + Base64.getEncoder().encodeToString(
                    (user + ":" + password).getBytes(StandardCharsets.UTF_8)));
        }
        int status = c.getResponseCode();
        InputStream in = status < 400 ? c.getInputStream() : c.getErrorStream();
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        if (in != null) {
            in.transferTo(out);
            in.close();
        }
        return new Answer(status, out.toString(StandardCharsets.UTF_8).trim());
    }

    @Test
    public void badRequestsGetAClientErrorThatSaysWhy() throws Exception {
        String base = DevServer.BASE_PATH;
        Object[][] cases = {
            {"no login", "GET", base + "/groups", null, null, 401, "login refused"},
            {"wrong password", "GET", base + "/groups", "admin", "wrong", 401, "login refused"},
            {"wrong user", "GET", base + "/groups", "root", "s3cret", 401, "login refused"},
            {"unknown resource", "GET", base + "/nothing", "admin", "s3cret", 404, "unknown resource \"nothing\""},
            {"outside the service", "GET", "/other", "admin", "s3cret", 404, "no such path"},
            {"missing parameter", "GET", base + "/aggregates", "admin", "s3cret", 400, "missing parameter \"relmap\""},
            {"hours not a number", "GET", base + "/aggregates?relmap=RA&hours=lots", "admin", "s3cret", 400, "\"lots\" is not a whole number"},
            {"negative hours", "GET", base + "/instances?relmap=RA&hours=-2", "admin", "s3cret", 400, "negative"},
            {"parameter twice", "GET", base + "/policies?group=G1&group=G2", "admin", "s3cret", 400, "given twice"},
            {"bad escape", "GET", base + "/policies?group=%zz", "admin", "s3cret", 400, "Bad Request"},
            {"bad root id", "GET", base + "/topology/instance?relmap=RA&root=x", "admin", "s3cret", 400, "not an instance id"},
            {"writing", "POST", base + "/groups", "admin", "s3cret", 405, "not allowed"},
            {"index", "GET", base, "admin", "s3cret", 200, "resources: groups"},
        };
        for (Object[] c : cases) {
            Answer a = raw((String) c[1], (String) c[2], (String) c[3], (String) c[4]);
            assertEquals((String) c[0], c[5], a.status);
            assertTrue(c[0] + ": " + a.body, a.body.contains((String) c[6]));
        }
    }

    @Test
    public void halfOpenConnectionsDoNotStopTheServerAnswering() throws Exception {
        List<java.net.Socket> idle = new java.util.ArrayList<>();
        try {
            for (int i = 0; i < 12; i++) {
                java.net.Socket s = new java.net.Socket(java.net.InetAddress.getLoopbackAddress(), server.port());
                idle.add(s);
                if (i % 2 == 0) {
                    // A request begun and never finished; the others send nothing at all.
                    s.getOutputStream().write(("GET " + DevServer.BASE_PATH + " HTTP/1.1\r\nHost: x\r\n")
                            .getBytes(StandardCharsets.US_ASCII));
                    s.getOutputStream().flush();
                }
            }
            Thread.sleep(200); // let the server take them all in
            GetAllCategoryType types = new GetAllCategoryType(server.url(), "admin", "s3cret");
            // The server closes them after its request time (5 s), well within the client's 15 s.
            int rc = Fixtures.withinAMinute("a request behind 12 idle connections", types::makeRequest);
            assertEquals(types.lastError(), 0, rc);
            assertEquals(Arrays.asList("Back Office", "Web Applications"), Fixtures.rows(types, Layouts.CATEGORY_TYPES));
        } finally {
            for (java.net.Socket s : idle) {
                s.close();
            }
        }
    }

    @Test
    public void aFailedLoginIsAnsweredOnlyAfterTheDelay() throws Exception {
        long start = System.nanoTime();
        Answer a = raw("GET", DevServer.BASE_PATH + "/groups", "admin", "guess");
        long elapsedMillis = (System.nanoTime() - start) / 1_000_000;
        assertEquals(401, a.status);
        assertTrue(elapsedMillis + " ms", elapsedMillis >= 300);
    }

    @Test
    public void aWrongPasswordGivesNoRowsAndSaysSo() {
        DBLevelOne groups = new DBLevelOne(server.url(), "admin", "guess");
        assertEquals(1, groups.makeRequest());
        assertEquals(-1, groups.getNumberRows());
        assertTrue(groups.lastError(), groups.lastError().contains("refused the login \"admin\""));
    }

    @Test
    public void requestsCountInTheRequestStatistics() {
        int requests = RequestStatistics.requestCount();
        int errors = RequestStatistics.errorCount();
        new ManagementServerDetails(server.url(), "admin", "s3cret").makeRequest();
        new ManagementServerDetails(server.url(), "admin", "nope").makeRequest();
        assertEquals(requests + 2, RequestStatistics.requestCount());
        assertEquals(errors + 1, RequestStatistics.errorCount());
    }

    @Test
    public void httpsWithTheAgentsKeyStore() throws Exception {
        server.close();
        Path serverStore = dir.resolve("server.p12");
        Path agentStore = dir.resolve("agent.jks");
        Path certificate = dir.resolve("server.crt");
        keytool("-genkeypair", "-alias", "kx3devserver", "-keyalg", "RSA", "-keysize", "2048",
                "-validity", "2", "-dname", "CN=localhost", "-ext", "SAN=ip:127.0.0.1,dns:localhost",
                "-keystore", serverStore.toString(), "-storepass", "serverpw");
        keytool("-exportcert", "-alias", "kx3devserver", "-keystore", serverStore.toString(),
                "-storepass", "serverpw", "-file", certificate.toString());
        keytool("-importcert", "-noprompt", "-alias", "kx3devserver", "-file", certificate.toString(),
                "-keystore", agentStore.toString(), "-storepass", "agentpw");
        DevServer.Config config = new DevServer.Config();
        config.database = dir.resolve("product.db");
        config.user = "admin";
        config.password = "s3cret";
        config.keyStore = serverStore;
        config.keyStorePassword = "serverpw";
        server = DevServer.start(config);
        assertTrue(server.url(), server.url().startsWith("https://127.0.0.1:"));

        GetAllCategoryType types = new GetAllCategoryType(server.url(), "admin", "s3cret");
        assertEquals(0, types.setupJKS(agentStore.toString(), "agentpw"));
        List<java.net.Socket> idle = new java.util.ArrayList<>();
        try {
            // Connections that never start their handshake hold workers only until the request time.
            for (int i = 0; i < 6; i++) {
                idle.add(new java.net.Socket(java.net.InetAddress.getLoopbackAddress(), server.port()));
            }
            assertEquals(Arrays.asList("Back Office", "Web Applications"), ask(types, Layouts.CATEGORY_TYPES));
        } finally {
            for (java.net.Socket s : idle) {
                s.close();
            }
        }

        Object[][] refused = {
            {"untrusted: no certificate of the server", serverStore.resolveSibling("empty.p12"), "agentpw"},
            {"wrong key store password", agentStore, "nope"},
        };
        keytool("-genkeypair", "-alias", "other", "-keyalg", "RSA", "-keysize", "2048", "-validity", "2",
                "-dname", "CN=other", "-keystore", dir.resolve("empty.p12").toString(), "-storepass", "agentpw");
        for (Object[] c : refused) {
            GetAllCategoryType t = new GetAllCategoryType(server.url(), "admin", "s3cret");
            t.setupJKS(c[1].toString(), (String) c[2]);
            assertEquals((String) c[0], 1, t.makeRequest());
        }
    }

    private static void keytool(String... args) throws Exception {
        String[] command = new String[args.length + 1];
        command[0] = System.getProperty("kx3.keytool", "keytool");
        System.arraycopy(args, 0, command, 1, args.length);
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue("keytool timed out", p.waitFor(60, TimeUnit.SECONDS));
        assertEquals(output, 0, p.exitValue());
    }
}
