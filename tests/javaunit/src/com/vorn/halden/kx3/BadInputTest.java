package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.Fixtures.NOW;
import static com.vorn.halden.kx3.Fixtures.instance;
import static com.vorn.halden.kx3.Fixtures.minutesBefore;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertTrue;

import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.Statement;
import java.util.Arrays;
import java.util.List;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The classes survive what the world gets wrong: makeRequest returns
 * non-zero with a reason that names the file, URL or setting at fault, and
 * no exception leaves a class.
 */
public class BadInputTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private Path dir;
    private Path good;
    private Path empty;

    @Before
    public void world() throws Exception {
        Fixtures.fixClock(NOW);
        dir = temp.getRoot().toPath();
        good = Fixtures.lines(dir.resolve("good.dat"),
                instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 100, 50, 30, 20, 0));
        empty = Fixtures.lines(dir.resolve("empty.dat"));
    }

    @After
    public void clock() {
        Fixtures.realClock();
    }

    private static int request(DataAccess access) {
        int rc = access.makeRequest();
        if (rc != 0) {
            assertEquals("no rows after a failed request", -1, access.getNumberRows());
            assertNotEquals(null, access.lastError());
        }
        return rc;
    }

    private WRMApp app(Path instances, Path aggregates) {
        WRMApp app = new WRMApp("", "", "");
        assertEquals(0, app.setupDB(instances.toString(), aggregates.toString(), "", "", "", "", "",
                "", 8, 30));
        return app;
    }

    private Path bytes(String name, byte[] content) throws Exception {
        return Files.write(dir.resolve(name), content);
    }

    @Test
    public void brokenHistoryFilesFailTheRequestNamingTheFile() throws Exception {
        byte[] binary = new byte[4096];
        new java.util.Random(7).nextBytes(binary);
        Object[][] cases = {
            {"missing instance file", dir.resolve("absent.dat"), empty, "absent.dat"},
            {"missing aggregate file", good, dir.resolve("gone.dat"), "gone.dat"},
            {"binary junk", bytes("junk.dat", binary), empty, "junk.dat"},
            {"text that is not history",
                bytes("words.dat", "hello world\nsecond line\n".getBytes(StandardCharsets.UTF_8)),
                empty, "words.dat"},
            {"a directory", dir, empty, dir.getFileName().toString()},
            {"a named pipe nobody writes to", Fixtures.fifo(dir.resolve("pipe.dat")), empty,
                "pipe.dat is not a regular file"},
            {"a link to a device", Files.createSymbolicLink(dir.resolve("zero.dat"), Path.of("/dev/zero")),
                empty, "zero.dat is not a regular file"},
            {"a named pipe as aggregate file", good, Fixtures.fifo(dir.resolve("aggpipe.dat")),
                "aggpipe.dat is not a regular file"},
        };
        for (Object[] c : cases) {
            WRMApp app = app((Path) c[1], (Path) c[2]);
            assertEquals((String) c[0], 1, (int) Fixtures.withinAMinute((String) c[0], () -> request(app)));
            assertTrue(c[0] + ": " + app.lastError(), app.lastError().contains((String) c[3]));
        }
    }

    @Test
    public void malformedLinesAreSkippedAndAnUnfinishedLastLineWaits() throws Exception {
        String valid = instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 300, 0, 0, 0, 1);
        String unfinished = instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 900, 0, 0, 0, 1);
        String[] malformed = {
            "not\ta\trecord",
            instance(minutesBefore(NOW, 5), "XYZ", "Shop", "GET /", "web1", "c", 200, 1, 0, 0, 0, 0),
            instance(minutesBefore(NOW, 5), "WRM", "", "GET /", "web1", "c", 200, 1, 0, 0, 0, 0),
            instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, -4, 0, 0, 0, 0),
            instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 1, 0, 0, 0, 2),
            instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 1, 0, 0, 0, 0) + "\textra",
        };
        StringBuilder text = new StringBuilder();
        for (String line : malformed) {
            text.append(line).append('\n');
        }
        text.append(valid).append("\r\n").append(unfinished);
        Path file = bytes("mixed.dat", text.toString().getBytes(StandardCharsets.UTF_8));
        WRMApp app = app(file, empty);
        assertEquals(app.lastError(), 0, request(app));
        assertEquals(Arrays.asList("Shop|1|300|0|0|0|1"), Fixtures.rows(app, app.layout()));
    }

    /**
     * Each field is read from its own place in the line: what a malformed
     * line is reported for names the field, and a valid line gives every
     * figure (a number with a '+' sign reads as Long.parseLong reads it).
     */
    @Test
    public void eachFieldOfALineIsReadFromItsPlace() {
        HistoryFile instances = HistoryFile.instances("i.dat");
        HistoryFile aggregates = HistoryFile.aggregates("a.dat");
        String[][] cases = {
            // line (fields joined by '|'), problem or the record's figures
            {"i", "not|a|record", "3 fields, expected 12"},
            {"i", "1|WRM|A|T|S|C|200|1|0|0|0|0|extra", "13 fields, expected 12"},
            {"i", "12x|WRM|A|T|S|C|200|1|0|0|0|0", "time \"12x\" is not a number"},
            {"i", "1|WRM|A|T|S|C||1|0|0|0|0", "status code \"\" is not a number"},
            {"i", "1|WRM|A|T|S|C|1000|1|0|0|0|0", "status code 1000 out of range"},
            {"i", "1|WRM|A|T|S|C|200|-4|0|0|0|0", "response time -4 is negative"},
            {"i", "1|WRM|A|T|S|C|200|1|0|0|0|", "alert flag \"\" is not a number"},
            {"i", "1|WRM|A|T|S|C|200|1|0|0|0|2", "alert flag 2 is neither 0 nor 1"},
            {"i", "1|WRM|A|T|S|C|200|99999999999999999999|0|0|0|0",
                "response time \"99999999999999999999\" is not a number"},
            {"i", "1|XYZ|A|T|S|C|200|1|0|0|0|0", "monitor \"XYZ\" is neither WRM nor CAT"},
            {"i", "1|WRM|A|T|S||200|1|0|0|0|0", "client is empty"},
            {"i", "1|WRM||T|S|C|200|1|0|0|0|0", "application is empty"},
            {"i", "17|CAT|App|Tran|Srv|Cli|404|+7|3|2|1|1", "17 CAT App Tran Srv Cli 404 1 7 3 2 1 1"},
            {"a", "5|60|WRM|A|T|S|C|200|5|10|4|3|2|6", "alert count 6 above count 5"},
            {"a", "5|6x|WRM|A|T|S|C|200|5|10|4|3|2|1", "interval seconds \"6x\" is not a number"},
            {"a", "5|60|WRM|A|T|S|C|200|5|10|4|3|2", "13 fields, expected 14"},
            {"a", "5|60|WRM|App|Tran|Srv|Cli|200|5|10|4|3|2|1", "5 WRM App Tran Srv Cli 200 5 10 4 3 2 1"},
        };
        for (String[] c : cases) {
            String line = c[1].replace('|', '\t');
            String got;
            try {
                HistoryRecord r = (c[0].equals("i") ? instances : aggregates).parse(line);
                got = String.join(" ", Long.toString(r.time), r.monitor, r.application, r.transaction,
                        r.server, r.client, Integer.toString(r.status), Long.toString(r.count),
                        Long.toString(r.totalResponse), Long.toString(r.totalServer),
                        Long.toString(r.totalNetwork), Long.toString(r.totalClient), Long.toString(r.alerts));
            } catch (IllegalArgumentException e) {
                got = e.getMessage();
            }
            assertEquals(c[1], c[2], got);
        }
    }

    /**
     * In a virtual machine of its own with a 32 MB heap: a request over an
     * instance file holding two 40 MB lines (one ended, one the unfinished
     * last line) between valid records. Prints the rows, the summary's
     * over-long count and the message file.
     */
    public static final class OverlongLines {
        public static void main(String[] args) throws Exception {
            Path instances = Path.of(args[0]);
            Path messages = Path.of(args[1]);
            Fixtures.fixClock(NOW);
            kx3LogWorker.getInstance(messages.toString(), "", "", "", "", "", 0, 0);
            for (int run = 0; run < 2; run++) {
                WRMApp app = new WRMApp("", "", "");
                app.setupDB(instances.toString(), args[2], "", "", "", "", "", "", 8, 30);
                System.out.println("rc " + app.makeRequest() + " " + Fixtures.rows(app, app.layout()));
            }
            HistoryFile.ReadSummary summary = HistoryFile.instances(instances.toString()).read(r -> { });
            System.out.println("records " + summary.records + " over-long " + summary.overlong
                    + " first at line " + summary.firstOverlongLine);
            kx3LogWorker.shutdown();
            for (String line : Files.readAllLines(messages, StandardCharsets.UTF_8)) {
                if (line.contains("HistoryFile")) {
                    System.out.println(line.substring(17));
                }
            }
        }
    }

    @Test
    public void overLongLinesAreSkippedInBoundedMemory() throws Exception {
        Path file = dir.resolve("long.dat");
        String record = instance(minutesBefore(NOW, 5), "WRM", "Shop", "GET /", "web1", "c", 200, 100, 50, 30, 20, 0);
        byte[] chunk = "x".repeat(1 << 20).getBytes(StandardCharsets.US_ASCII);
        try (java.io.OutputStream out = new java.io.BufferedOutputStream(Files.newOutputStream(file))) {
            out.write((record + "\n").getBytes(StandardCharsets.UTF_8));
            for (int line = 0; line < 2; line++) {
                for (int i = 0; i < 40; i++) {
                    out.write(chunk);
                }
                if (line == 0) {
                    out.write(("\n" + record + "\n").getBytes(StandardCharsets.UTF_8));
                }
            }
        }
        Path messages = dir.resolve("kx3msg.log");
        Process p = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xmx32m", "-Duser.timezone=UTC", "-cp", System.getProperty("java.class.path"),
                OverlongLines.class.getName(), file.toString(), messages.toString(), empty.toString())
                .redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(output, 0, p.waitFor());
        String row = "[Shop|2|100|50|30|20|0]";
        String limit = Integer.toString(HistoryFile.MAX_LINE_CHARS);
        assertEquals(Arrays.asList("rc 0 " + row, "rc 0 " + row, "records 2 over-long 1 first at line 2",
                "KX31042W^HistoryFile^" + kx3Resource.format("KX31042W", file.toAbsolutePath().toString(), "line 2", limit)),
                Arrays.asList(output.split("\n")));
    }

    @Test
    public void theLineLimitCountsCharactersBeforeTheLineEnd() throws Exception {
        String head = instance(minutesBefore(NOW, 5), "WRM", "", "GET /", "web1", "c", 200, 100, 50, 30, 20, 0);
        int nameLength = HistoryFile.MAX_LINE_CHARS - head.length();
        Object[][] cases = {
            // name length, line end, records, over-long lines
            {nameLength, "\n", 1, 0},
            {nameLength, "\r\n", 1, 0},
            {nameLength + 1, "\n", 0, 1},
            {nameLength + 1, "\r\n", 0, 1},
        };
        for (Object[] c : cases) {
            String name = "A".repeat((Integer) c[0]);
            String line = instance(minutesBefore(NOW, 5), "WRM", name, "GET /", "web1", "c", 200, 100, 50, 30, 20, 0);
            Path file = bytes("limit.dat", (line + c[1] + head.replace("\t\t", "\tShop\t") + "\n")
                    .getBytes(StandardCharsets.UTF_8));
            HistoryFile.ReadSummary summary = HistoryFile.instances(file.toString()).read(r -> { });
            String label = "name of " + c[0] + " ending " + c[1].toString().replace("\r", "CR");
            assertEquals(label, 1 + (Integer) c[2], summary.records);
            assertEquals(label, c[3], summary.overlong);
        }
    }

    @Test
    public void settingsOutOfRangeAreRefusedAtSetUp() {
        Object[][] cases = {
            {"hours 0", 0, 30, "hours"},
            {"negative hours", -3, 30, "hours"},
            {"summarization 0", 8, 0, "summarization"},
        };
        for (Object[] c : cases) {
            WRMAppTrend trend = new WRMAppTrend("", "", "");
            assertEquals((String) c[0], 1, trend.setupDB(good.toString(), empty.toString(), "", "",
                    "", "", "", "", (Integer) c[1], (Integer) c[2]));
            assertTrue(trend.lastError(), trend.lastError().contains((String) c[3]));
        }
        WRMApp noFiles = new WRMApp(null, null, null);
        assertEquals(1, noFiles.setupDB(null, "", null, null, null, null, null, null, 8, 30));
        assertEquals("a request without its set-up fails", 1, request(new WRMApp("", "", "")));
        assertEquals(1, new DatabaseAgentOTOH("", "", "").setupDBH("", "", "informix", "h", "1",
                "db", "", ""));
    }

    @Test
    public void aServerThatIsDownOrMisnamedFailsTheRequest() throws Exception {
        int closedPort;
        try (ServerSocket s = new ServerSocket(0)) {
            closedPort = s.getLocalPort();
        }
        String[][] cases = {
            {"nobody listening", "http://127.0.0.1:" + closedPort + "/ostr/services/DAV", "127.0.0.1"},
            {"no URL", "", "no management server URL"},
            {"not a URL", "::not a url::", "malformed"},
            {"not http", "ftp://127.0.0.1/ostr/services/DAV", "neither http nor https"},
            {"https without key store", "https://127.0.0.1:" + closedPort + "/ostr/services/DAV",
                "key store"},
        };
        for (String[] c : cases) {
            GetAllCategoryType types = new GetAllCategoryType(c[1], "admin", "secret");
            assertEquals(c[0], 0, types.setupJKS("", ""));
            assertEquals(c[0], 1, request(types));
            assertTrue(c[0] + ": " + types.lastError(), types.lastError().contains(c[2]));
        }
        DBLevelTwo tooMany = new DBLevelTwo("http://127.0.0.1:" + closedPort + "/x", "", "");
        tooMany.setFilters("a", "b", "c");
        assertEquals(1, request(tooMany));
        assertTrue(tooMany.lastError(), tooMany.lastError().contains("at most 2 filters"));
    }

    @Test
    public void aServerAnsweringAByteAtATimeFailsTheRequestAtItsDeadline() throws Exception {
        // Each byte comes well within the read timeout: only a deadline on the whole request ends it.
        System.setProperty(ServerClient.DEADLINE_PROPERTY, "2");
        try (ServerSocket trickler = new ServerSocket(0, 4, java.net.InetAddress.getLoopbackAddress())) {
            Thread feeder = new Thread(() -> {
                try (java.net.Socket s = trickler.accept()) {
                    byte[] answer = ("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Padding: " + "x".repeat(1000))
                            .getBytes(StandardCharsets.US_ASCII);
                    for (int i = 0; ; i = (i + 1) % answer.length) {
                        s.getOutputStream().write(answer[i]);
                        s.getOutputStream().flush();
                        Thread.sleep(300);
                    }
                } catch (java.io.IOException | InterruptedException e) {
                    // the client hung up: done
                }
            }, "trickler");
            feeder.setDaemon(true);
            feeder.start();
            GetAllCategoryType types = new GetAllCategoryType(
                    "http://127.0.0.1:" + trickler.getLocalPort() + "/ostr/services/DAV", "admin", "secret");
            int rc = Fixtures.withinAMinute("a request to a trickling server", () -> request(types));
            assertEquals(1, rc);
            assertTrue(types.lastError(), types.lastError().contains("no complete answer within 2 s"));
        } finally {
            System.clearProperty(ServerClient.DEADLINE_PROPERTY);
        }
    }

    @Test
    public void aMissingOrLockedDatabaseFailsTheRequest() throws Exception {
        Path db = Fixtures.database(dir.resolve("product.db"));
        DatabaseAgentOTOH missing = new DatabaseAgentOTOH("", "", "");
        assertEquals(0, missing.setupDBH("", "", "sqlite", "", "", dir.resolve("none.db").toString(), "", ""));
        assertEquals(1, request(missing));
        assertTrue(missing.lastError(), missing.lastError().contains("none.db"));
        assertTrue("the missing file is not created", Files.notExists(dir.resolve("none.db")));

        Path notDb = bytes("notdb.db", "this is not a database file, just text".getBytes(StandardCharsets.UTF_8));
        DatabaseAgentITOH garbage = new DatabaseAgentITOH("", "", "");
        assertEquals(0, garbage.setupDBH("", "", "", "", "", notDb.toString(), "", ""));
        assertEquals(1, request(garbage));

        try (Connection writer = DriverManager.getConnection("jdbc:sqlite:" + db);
                Statement s = writer.createStatement()) {
            s.execute("BEGIN EXCLUSIVE");
            DatabaseAgentOTOH locked = new DatabaseAgentOTOH("", "", "");
            assertEquals(0, locked.setupDBH("", "", "SQLite", "", "", db.toString(), "", ""));
            assertEquals(1, request(locked));
            assertTrue(locked.lastError(), locked.lastError().contains("lock"));
            s.execute("ROLLBACK");
            assertEquals("readable again once the lock is gone", 0, request(locked));
            assertEquals(0, locked.getNumberRows());
        }
    }

    @Test
    public void elementReadersAnswerEvenWithoutAResult() {
        WRMApp app = new WRMApp("", "", "");
        assertEquals(-1, app.getNumberRows());
        assertNull(app.getElementString(0, 1));
        assertEquals(0, app.getElementInt(0, 2));
        assertEquals(0, app.cleardataList());
        List<String> parts = Arrays.asList(app.getManagedSystemName("web1", "Shop", " ", "prod"),
                app.getManagedSystemName("", " ", null, ""));
        assertEquals(Arrays.asList("web1:Shop:prod", null), parts);
    }
}
