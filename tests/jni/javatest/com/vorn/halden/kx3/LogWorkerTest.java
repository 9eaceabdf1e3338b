package com.vorn.halden.kx3;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotNull;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import java.io.IOException;
import java.io.InputStream;
import java.net.InetSocketAddress;
import java.net.ServerSocket;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.KeyStore;
import java.util.Base64;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** The link check against a local HTTP(S) server, and the worker's records of state changes. */
public class LogWorkerTest {
    private static final String LOGIN = "tester";
    private static final String PASSWORD = "pa:ss word";

    @Rule
    public TemporaryFolder folder = new TemporaryFolder();

    private HttpServer server;
    private final AtomicInteger status = new AtomicInteger(200);

    private void answer(HttpExchange exchange) throws IOException {
        String expected = "Basic " + Base64.getEncoder()
                .encodeToString((LOGIN + ":" + PASSWORD).getBytes(StandardCharsets.UTF_8));
        String given = exchange.getRequestHeaders().getFirst("Authorization");
        int code = expected.equals(given) ? status.get() : 401;
        byte[] body = "ok".getBytes(StandardCharsets.UTF_8);
        exchange.sendResponseHeaders(code, body.length);
        exchange.getResponseBody().write(body);
        exchange.close();
    }

    @Before
    public void startServer() throws IOException {
        server = HttpServer.create(new InetSocketAddress("127.0.0.1", 0), 0);
        server.createContext("/ostr/services/DAV", this::answer);
        server.start();
        RequestStatistics.reset();
    }

    @After
    public void stop() throws InterruptedException {
        kx3LogWorker.shutdown();
        server.stop(0);
    }

    private String url() {
        return "http://127.0.0.1:" + server.getAddress().getPort() + "/ostr/services/DAV";
    }

    private static int closedPort() throws IOException {
        try (ServerSocket socket = new ServerSocket(0)) {
            return socket.getLocalPort();
        }
    }

    private static LinkChecker checker(String url, String password) {
        return new LinkChecker(url, LOGIN, password, "", "", 5000);
    }

    @Test
    public void checkTellsTheLinkStateByMessageIdentifier() throws IOException {
        Object[][] cases = {
            // URL, password, server status, identifier, text begins with
            {url(), PASSWORD, 200, LinkChecker.LINK_UP, "Link to the management server " + url() + " is up (HTTP status 200)."},
            {url(), "wrong", 200, LinkChecker.LOGIN_REFUSED, "The management server " + url() + " refused the login of user \"tester\" (HTTP status 401)."},
            {url(), PASSWORD, 403, LinkChecker.LOGIN_REFUSED, "The management server " + url() + " refused the login"},
            {url(), PASSWORD, 500, LinkChecker.LINK_DOWN, "Link to the management server " + url() + " is down: HTTP status 500"},
            {"http://127.0.0.1:" + closedPort() + "/", PASSWORD, 200, LinkChecker.LINK_DOWN, "Link to the management server http://127.0.0.1:"},
            {"not a url", PASSWORD, 200, LinkChecker.CANNOT_CHECK, "The link to the management server not a url cannot be checked: invalid URL"},
            {"", PASSWORD, 200, LinkChecker.CANNOT_CHECK, "The link to the management server  cannot be checked"},
            {"file:///etc/hostname", PASSWORD, 200, LinkChecker.CANNOT_CHECK, "The link to the management server file:///etc/hostname cannot be checked: not an HTTP or HTTPS URL"},
        };
        for (Object[] c : cases) {
            status.set((Integer) c[2]);
            LinkChecker.Result result = checker((String) c[0], (String) c[1]).check();
            assertEquals(c[0] + " " + c[2], c[3], result.messageId);
            assertTrue(result.text, result.text.startsWith((String) c[4]));
        }
    }

    @Test
    public void checksCountInTheRequestStatistics() {
        status.set(200);
        checker(url(), PASSWORD).check();
        status.set(500);
        checker(url(), PASSWORD).check();
        checker("not a url", PASSWORD).check();  // no request made
        assertEquals(2, kx3LogWorker.getRequestCt());
        assertEquals(1, kx3LogWorker.getErrorCt());
        assertTrue(kx3LogWorker.getAvgResponseTime() > 0);
        assertTrue(kx3LogWorker.getRequestVolume() > 0);
    }

    @Test
    public void httpsUsesTheKeyStore() throws Exception {
        Path keyStore = folder.getRoot().toPath().resolve("agent.jks");
        String keytool = System.getProperty("kx3.keytool", "keytool");
        Process p = new ProcessBuilder(keytool, "-genkeypair", "-alias", "kx3", "-keyalg", "RSA", "-keysize", "2048",
                "-validity", "2", "-dname", "CN=127.0.0.1", "-ext", "SAN=ip:127.0.0.1", "-keystore",
                keyStore.toString(), "-storepass", "store-secret", "-keypass", "store-secret")
                .redirectErrorStream(true).start();
        try (InputStream out = p.getInputStream()) {
            out.readAllBytes();
        }
        assertEquals(0, p.waitFor());

        KeyStore store = KeyStore.getInstance(KeyStore.getDefaultType());
        try (InputStream in = Files.newInputStream(keyStore)) {
            store.load(in, "store-secret".toCharArray());
        }
        KeyManagerFactory keys = KeyManagerFactory.getInstance(KeyManagerFactory.getDefaultAlgorithm());
        keys.init(store, "store-secret".toCharArray());
        SSLContext context = SSLContext.getInstance("TLS");
        context.init(keys.getKeyManagers(), null, null);
        HttpsServer https = HttpsServer.create(new InetSocketAddress("127.0.0.1", 0), 0);
        https.setHttpsConfigurator(new HttpsConfigurator(context));
        https.createContext("/ostr/services/DAV", this::answer);
        https.start();
        try {
            String url = "https://127.0.0.1:" + https.getAddress().getPort() + "/ostr/services/DAV";
            LinkChecker.Result trusted =
                    new LinkChecker(url, LOGIN, PASSWORD, keyStore.toString(), "store-secret", 5000).check();
            assertEquals(trusted.text, LinkChecker.LINK_UP, trusted.messageId);
            LinkChecker.Result wrongSecret =
                    new LinkChecker(url, LOGIN, PASSWORD, keyStore.toString(), "wrong", 5000).check();
            assertEquals(wrongSecret.text, LinkChecker.CANNOT_CHECK, wrongSecret.messageId);
            assertTrue(wrongSecret.text, wrongSecret.text.contains("key store " + keyStore));
            LinkChecker.Result untrusted = new LinkChecker(url, LOGIN, PASSWORD, "", "", 5000).check();
            assertEquals(untrusted.text, LinkChecker.LINK_DOWN, untrusted.messageId);
        } finally {
            https.stop(0);
        }
    }

    private static List<String> awaitLines(Path file, int count) throws Exception {
        long end = System.nanoTime() + 20_000_000_000L;
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        while (lines.size() < count && System.nanoTime() < end) {
            Thread.sleep(20);
            lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        }
        return lines;
    }

    @Test
    public void workerRecordsEveryChangeOfTheLinkStateOnce() throws Exception {
        System.setProperty(kx3LogWorker.INTERVAL_PROPERTY, "0.02");
        Path file = folder.getRoot().toPath().resolve("kx3msg.log");
        Object worker = kx3LogWorker.getInstance(file.toString(), url(), LOGIN, PASSWORD, "", "", 0, 0);
        assertNotNull(worker);
        assertSame(worker, kx3LogWorker.getInstance("elsewhere", "", "", "", "", "", 0, 0));

        assertEquals(1, awaitLines(file, 1).size());
        int checks = kx3LogWorker.getRequestCt();
        while (kx3LogWorker.getRequestCt() < checks + 5) {
            Thread.sleep(10);
        }
        status.set(500);
        assertEquals(2, awaitLines(file, 2).size());
        status.set(200);
        List<String> lines = awaitLines(file, 3);
        checks = kx3LogWorker.getRequestCt();
        while (kx3LogWorker.getRequestCt() < checks + 5) {
            Thread.sleep(10);
        }
        lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(lines.toString(), 3, lines.size());
        String[] identifiers = {"KX31036I", "KX31037W", "KX31036I"};
        for (int i = 0; i < 3; i++) {
            String[] fields = lines.get(i).split("\\^", 4);
            assertEquals(16, fields[0].length());
            assertEquals(identifiers[i], fields[1]);
            assertEquals("kx3LogWorker", fields[2]);
        }
    }

    @Test
    public void reportsOfOtherClassesAreWholeRecordsOnlyWhileAWorkerRuns() throws Exception {
        assertFalse(kx3LogWorker.report("KX31040W", "WRMApp", "no worker yet"));
        System.setProperty(kx3LogWorker.INTERVAL_PROPERTY, "3600");
        Path file = folder.getRoot().toPath().resolve("kx3msg.log");
        assertNotNull(kx3LogWorker.getInstance(file.toString(), url(), LOGIN, PASSWORD, "", "", 0, 0));
        awaitLines(file, 1);

        assertTrue(kx3LogWorker.report("KX31040W", "WRMApp", "history file missing\nsecond line"));
        List<String> lines = awaitLines(file, 2);
        assertEquals(lines.toString(), 2, lines.size());
        String[] fields = lines.get(1).split("\\^", 4);
        assertEquals(16, fields[0].length());
        assertEquals("KX31040W", fields[1]);
        assertEquals("WRMApp", fields[2]);
        assertTrue(fields[3], fields[3].startsWith("history file missing"));
        assertFalse(fields[3], fields[3].contains("\n"));
    }

    @Test
    public void workerThatCannotWriteItsFileIsNotStarted() throws Exception {
        assertNull(kx3LogWorker.getInstance(null, url(), LOGIN, PASSWORD, "", "", 0, 0));
        assertNull(kx3LogWorker.getInstance("", url(), LOGIN, PASSWORD, "", "", 0, 0));
        String missing = folder.getRoot().toPath().resolve("missing/kx3msg.log").toString();
        assertNull(kx3LogWorker.getInstance(missing, url(), LOGIN, PASSWORD, "", "", 0, 0));
        for (int limits = 0; limits < 2; limits++) {
            // With and without start-up trimming: both open the file.
            String pipe = fifo(folder.getRoot().toPath().resolve("pipe" + limits + ".log")).toString();
            int days = limits;
            assertNull(withinAMinute("getInstance with a named pipe",
                    () -> kx3LogWorker.getInstance(pipe, url(), LOGIN, PASSWORD, "", "", days, days)));
            assertTrue(kx3LogWorker.startFailure(), kx3LogWorker.startFailure().contains(pipe + " is not a regular file"));
        }
    }

    /** Runs a step with standard error captured; returns what was written there. */
    private static String stderrOf(java.util.concurrent.Callable<Void> step) throws Exception {
        java.io.PrintStream saved = System.err;
        java.io.ByteArrayOutputStream captured = new java.io.ByteArrayOutputStream();
        System.setErr(new java.io.PrintStream(captured, true, StandardCharsets.UTF_8));
        try {
            step.call();
        } finally {
            System.setErr(saved);
        }
        return captured.toString(StandardCharsets.UTF_8);
    }

    @Test
    public void aPortOutOfRangeIsALinkThatCannotBeChecked() throws Exception {
        System.setProperty(kx3LogWorker.INTERVAL_PROPERTY, "0.02");
        Path file = folder.getRoot().toPath().resolve("kx3msg.log");
        String url = "http://127.0.0.1:70000/ostr/services/DAV";
        List<List<String>> lines = new java.util.ArrayList<>();
        String stderr = stderrOf(() -> {
            assertNotNull(kx3LogWorker.getInstance(file.toString(), url, LOGIN, PASSWORD, "", "", 0, 0));
            lines.add(awaitLines(file, 1));
            Thread.sleep(200); // more checks, which must neither die nor write again
            assertTrue("the worker is still running", kx3LogWorker.isRunning());
            return null;
        });
        assertEquals("", stderr);
        List<String> written = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(written.toString(), 1, written.size());
        String[] fields = written.get(0).split("\\^", 4);
        assertEquals(LinkChecker.CANNOT_CHECK, fields[1]);
        assertTrue(fields[3], fields[3].contains(url) && fields[3].contains("70000"));
    }

    @Test
    public void theWorkerOutlivesWhateverACheckThrows() throws Exception {
        Path file = folder.getRoot().toPath().resolve("kx3msg.log");
        MessageLog log = new MessageLog(file);
        log.open(0, 0, System.currentTimeMillis());
        AtomicInteger calls = new AtomicInteger();
        java.util.function.Supplier<LinkChecker.Result> check = () -> {
            switch (calls.incrementAndGet()) {
                case 1:
                    throw new IllegalStateException("first check broke");
                case 2:
                    throw new StackOverflowError();
                default:
                    return new LinkChecker.Result(LinkChecker.LINK_UP, "up");
            }
        };
        String stderr = stderrOf(() -> {
            kx3LogWorker.startWith(log, "http://server/", check, 10);
            awaitLines(file, 2);
            long end = System.nanoTime() + 20_000_000_000L;
            while (calls.get() < 5 && System.nanoTime() < end) {
                Thread.sleep(10);
            }
            return null;
        });
        assertTrue("the worker went on checking after the failures", calls.get() >= 5);
        assertEquals("", stderr);
        // The second failure is the same state as the first, so it writes nothing.
        List<String> lines = Files.readAllLines(file, StandardCharsets.UTF_8);
        assertEquals(lines.toString(), 2, lines.size());
        String[][] expected = {
            {LinkChecker.CANNOT_CHECK, "java.lang.IllegalStateException: first check broke"},
            {LinkChecker.LINK_UP, "up"},
        };
        for (int i = 0; i < expected.length; i++) {
            String[] fields = lines.get(i).split("\\^", 4);
            assertEquals(lines.get(i), expected[i][0], fields[1]);
            assertTrue(lines.get(i), fields[3].contains(expected[i][1]));
        }
    }

    @Test
    public void keyStoreThatIsNotARegularFileCannotBeChecked() throws Exception {
        Path pipe = fifo(folder.getRoot().toPath().resolve("agent.jks"));
        LinkChecker checker = new LinkChecker("https://127.0.0.1:" + closedPort() + "/ostr/services/DAV", LOGIN,
                PASSWORD, pipe.toString(), "secret", 5000);
        LinkChecker.Result result = withinAMinute("check with a named pipe as key store", checker::check);
        assertEquals(result.text, LinkChecker.CANNOT_CHECK, result.messageId);
        assertTrue(result.text, result.text.contains(pipe + " is not a regular file"));
    }

    @Test
    public void aServerAnsweringAByteAtATimeIsGivenUpAtTheDeadline() throws Exception {
        // Each byte comes well within the per-read timeout, so only a deadline
        // on the whole request ends the check.
        try (ServerSocket trickler = new ServerSocket(0, 4, java.net.InetAddress.getLoopbackAddress())) {
            Thread feeder = new Thread(() -> {
                try (java.net.Socket s = trickler.accept()) {
                    byte[] answer = ("HTTP/1.1 200 OK\r\nX-Padding: " + "x".repeat(1000)).getBytes(StandardCharsets.US_ASCII);
                    for (int i = 0; ; i = (i + 1) % answer.length) {
                        s.getOutputStream().write(answer[i]);
                        s.getOutputStream().flush();
                        Thread.sleep(300);
                    }
                } catch (IOException | InterruptedException e) {
                    // the checker hung up: done
                }
            }, "trickler");
            feeder.setDaemon(true);
            feeder.start();
            LinkChecker checker = new LinkChecker("http://127.0.0.1:" + trickler.getLocalPort() + "/ostr/services/DAV",
                    LOGIN, PASSWORD, "", "", 2000);
            LinkChecker.Result result = withinAMinute("check of a trickling server", checker::check);
            assertEquals(result.text, LinkChecker.LINK_DOWN, result.messageId);
            assertTrue(result.text, result.text.contains("no complete answer within 2 s"));
            assertEquals("the check counts as a failed request", 1, kx3LogWorker.getErrorCt());
        }
    }

    /** A named pipe: opening it blocks until the other end is opened. */
    static Path fifo(Path file) throws Exception {
        Process p = new ProcessBuilder("mkfifo", file.toString()).redirectErrorStream(true).start();
        p.getInputStream().readAllBytes();
        assertEquals("mkfifo " + file, 0, p.waitFor());
        return file;
    }

    /** The step's result; fails instead of hanging when the step is stuck. */
    static <T> T withinAMinute(String what, java.util.concurrent.Callable<T> step) throws Exception {
        java.util.concurrent.ExecutorService runner = java.util.concurrent.Executors.newSingleThreadExecutor(r -> {
            Thread t = new Thread(r, "step");
            t.setDaemon(true);
            return t;
        });
        try {
            return runner.submit(step).get(60, java.util.concurrent.TimeUnit.SECONDS);
        } catch (java.util.concurrent.TimeoutException e) {
            throw new AssertionError(what + " did not return: it is stuck");
        } finally {
            runner.shutdownNow();
        }
    }
}
