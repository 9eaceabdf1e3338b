package com.vorn.halden.kx3.devserver;

import com.sun.net.httpserver.HttpExchange;
import com.sun.net.httpserver.HttpServer;
import com.sun.net.httpserver.HttpsConfigurator;
import com.sun.net.httpserver.HttpsServer;
import com.vorn.halden.kx3.ResultTable;
import com.vorn.halden.kx3.WireFormat;
import java.io.IOException;
import java.io.OutputStream;
import java.io.PrintStream;
import java.net.InetAddress;
import java.net.InetSocketAddress;
import java.net.URLDecoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.security.MessageDigest;
import java.sql.Connection;
import java.sql.SQLException;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.Map;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;

/**
 * The development management server: answers the data-access classes'
 * requests from the product database over HTTP or HTTPS on the loopback
 * interface, behind HTTP Basic authentication. Resources live under
 * {@value #BASE_PATH}; a GET of the base path itself lists them (the link
 * check of the agent's log worker asks for it). Answers are in the
 * {@link WireFormat}; a bad request gets a 4xx status and a one-line message.
 */
public final class DevServer implements AutoCloseable {
    public static final String BASE_PATH = "/ostr/services/DAV";
    static final String VERSION = "1.0";

    /** What the server needs to run. */
    public static final class Config {
        /** The product database as an SQLite file, when productDatabase is not set. */
        public Path database;
        /** The product database, a file or a server database. */
        public ProductDatabase productDatabase;
        public int port;
        public String user = "";
        public String password = "";
        /** Key store with the server's key and certificate; null serves plain HTTP. */
        public Path keyStore;
        public String keyStorePassword = "";
        /** The status window of the policy resources, hours. */
        public int hours = 24;
        /** Where each request is logged; null logs nothing. */
        public PrintStream log;
        /** How long a refused login waits before its answer, so passwords cannot be guessed at speed. */
        public int failedLoginDelayMillis = 500;
    }

    /**
     * Seconds a connection may take to send a whole request, a property of
     * the JDK's HTTP server read once per process. Each new connection holds
     * one of the four worker threads until its request is in, so without a
     * bound four connections that never finish theirs stop the server.
     */
    public static final String REQUEST_TIME_PROPERTY = "sun.net.httpserver.maxReqTime";
    static final String DEFAULT_REQUEST_SECONDS = "5";

    static {
        if (System.getProperty(REQUEST_TIME_PROPERTY) == null) {
            System.setProperty(REQUEST_TIME_PROPERTY, DEFAULT_REQUEST_SECONDS);
        }
    }

    private final Config config;
    private final HttpServer server;
    private final ExecutorService workers;
    private final boolean https;
    private final Resources.ServerInfo info;
    private final ProductDatabase product;

    private DevServer(Config config) throws IOException, GeneralSecurityException {
        if (config.database == null && config.productDatabase == null) {
            throw new IllegalArgumentException("no product database given");
        }
        if (config.user.isEmpty()) {
            throw new IllegalArgumentException("no user given");
        }
        this.config = config;
        product = config.productDatabase != null ? config.productDatabase : ProductDatabase.file(config.database);
        InetSocketAddress address = new InetSocketAddress(InetAddress.getLoopbackAddress(), config.port);
        if (config.keyStore != null) {
            HttpsServer secure = HttpsServer.create(address, 16);
            secure.setHttpsConfigurator(new HttpsConfigurator(sslContext(config)));
            server = secure;
            https = true;
        } else {
            server = HttpServer.create(address, 16);
            https = false;
        }
        workers = Executors.newFixedThreadPool(4, r -> {
            Thread t = new Thread(r, "kx3devserver");
            t.setDaemon(true);
            return t;
        });
        server.setExecutor(workers);
        server.createContext("/", this::handle);
        info = new Resources.ServerInfo(InetAddress.getLoopbackAddress().getHostName(), VERSION,
                "kx3 development management server", product.type(), product.name(),
                System.currentTimeMillis());
    }

    /** Starts a server; its port is {@link #port()} (a free one when the config asks for 0). */
    public static DevServer start(Config config) throws IOException, GeneralSecurityException {
        DevServer s = new DevServer(config);
        s.server.start();
        return s;
    }

    public int port() {
        return server.getAddress().getPort();
    }

    /** The URL an agent is configured with. */
    public String url() {
        return (https ? "https" : "http") + "://127.0.0.1:" + port() + BASE_PATH;
    }

    @Override
    public void close() {
        server.stop(0);
        workers.shutdownNow();
    }

    private static SSLContext sslContext(Config c) throws IOException, GeneralSecurityException {
        char[] password = c.keyStorePassword.toCharArray();
        KeyStore store = KeyStore.getInstance(c.keyStore.toFile(), password);
        KeyManagerFactory keys = KeyManagerFactory.getInstance(KeyManagerFactory.getDefaultAlgorithm());
        keys.init(store, password);
        SSLContext context = SSLContext.getInstance("TLS");
        context.init(keys.getKeyManagers(), null, null);
        return context;
    }

    private void handle(HttpExchange exchange) throws IOException {
        long start = System.nanoTime();
        String method = exchange.getRequestMethod();
        String path = exchange.getRequestURI().getPath();
        int status;
        String note;
        try {
            if (!method.equals("GET") && !method.equals("HEAD")) {
                exchange.getResponseHeaders().set("Allow", "GET, HEAD");
                throw new BadRequestException(405, "method " + method + " not allowed");
            }
            if (path == null || !(path.equals(BASE_PATH) || path.startsWith(BASE_PATH + "/"))) {
                throw new BadRequestException(404, "no such path " + path + "; resources are under "
                        + BASE_PATH);
            }
            if (!authorized(exchange.getRequestHeaders().getFirst("Authorization"))) {
                exchange.getResponseHeaders().set("WWW-Authenticate", "Basic realm=\"kx3\"");
                delayRefusal();
                throw new BadRequestException(401, "login refused");
            }
            String resource = path.substring(BASE_PATH.length()).replaceAll("^/+|/+$", "");
            if (resource.isEmpty()) {
                send(exchange, 200, "text/plain; charset=utf-8", "kx3 development management server "
                        + VERSION + "\nresources: " + String.join(" ", Resources.NAMES) + "\n");
                status = 200;
                note = "index";
            } else {
                ResultTable table = answer(resource, query(exchange.getRequestURI().getRawQuery()));
                send(exchange, 200, WireFormat.CONTENT_TYPE, WireFormat.write(table));
                status = 200;
                note = table.size() + " rows";
            }
        } catch (BadRequestException e) {
            status = e.status;
            note = e.getMessage();
            send(exchange, status, "text/plain; charset=utf-8", note + "\n");
        } catch (SQLException e) {
            status = 503;
            note = "product database error: " + e.getMessage();
            send(exchange, status, "text/plain; charset=utf-8", note + "\n");
        } catch (RuntimeException e) {
            status = 500;
            note = "internal error: " + e;
            send(exchange, status, "text/plain; charset=utf-8", note + "\n");
        } finally {
            exchange.close();
        }
        if (config.log != null) {
            config.log.printf("%s %s %d %s (%d ms)%n", method, exchange.getRequestURI(), status,
                    note, (System.nanoTime() - start) / 1_000_000);
        }
    }

    private ResultTable answer(String resource, Map<String, String> query)
            throws BadRequestException, SQLException {
        try (Connection db = product.openReadOnly()) {
            return new Resources(db, query, System.currentTimeMillis(), config.hours)
                    .answer(resource, info);
        }
    }

    /** Slows a refused login down; the wait holds one worker, which is what makes guessing slow. */
    private void delayRefusal() {
        try {
            Thread.sleep(config.failedLoginDelayMillis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    private boolean authorized(String header) {
        if (header == null || !header.regionMatches(true, 0, "Basic ", 0, 6)) {
            return false;
        }
        String credentials;
        try {
            credentials = new String(Base64.getDecoder().decode(header.substring(6).trim()),
                    StandardCharsets.UTF_8);
        } catch (IllegalArgumentException e) {
            return false;
        }
        int colon = credentials.indexOf(':');
        if (colon < 0) {
            return false;
        }
        // Both parts are always compared, in constant time, so timing tells nothing.
        boolean user = MessageDigest.isEqual(credentials.substring(0, colon).getBytes(StandardCharsets.UTF_8),
                config.user.getBytes(StandardCharsets.UTF_8));
        boolean password = MessageDigest.isEqual(credentials.substring(colon + 1).getBytes(StandardCharsets.UTF_8),
                config.password.getBytes(StandardCharsets.UTF_8));
        return user & password;
    }

    static Map<String, String> query(String raw) throws BadRequestException {
        Map<String, String> query = new LinkedHashMap<>();
        if (raw == null || raw.isEmpty()) {
            return query;
        }
        for (String pair : raw.split("&")) {
            if (pair.isEmpty()) {
                continue;
            }
            int eq = pair.indexOf('=');
            String name;
            String value;
            try {
                name = URLDecoder.decode(eq < 0 ? pair : pair.substring(0, eq), StandardCharsets.UTF_8);
                value = eq < 0 ? "" : URLDecoder.decode(pair.substring(eq + 1), StandardCharsets.UTF_8);
            } catch (IllegalArgumentException e) {
                throw new BadRequestException(400, "malformed query: " + e.getMessage());
            }
            if (query.put(name, value) != null) {
                throw new BadRequestException(400, "parameter \"" + name + "\" given twice");
            }
        }
        return query;
    }

    private static void send(HttpExchange exchange, int status, String type, String body)
            throws IOException {
        byte[] bytes = body.getBytes(StandardCharsets.UTF_8);
        exchange.getResponseHeaders().set("Content-Type", type);
        boolean head = exchange.getRequestMethod().equals("HEAD");
        exchange.sendResponseHeaders(status, head ? -1 : bytes.length);
        if (!head) {
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(bytes);
            }
        }
    }

    private static final String USAGE = "usage: kx3devserver --db FILE --user NAME --password-file FILE"
            + " [--port N] [--port-file FILE] [--hours N]"
            + " [--keystore FILE --keystore-password-file FILE]\n"
            + "  Serves the product database FILE on 127.0.0.1, port N (0, the default, picks a"
            + " free one);\n  with --keystore over HTTPS. The URL is printed on standard output"
            + " and the port written to --port-file.\n"
            + "  " + ServerDatabaseOptions.USAGE + " instead of --db: a server database.";

    public static void main(String[] args) {
        Config config = new Config();
        Path portFile = null;
        ServerDatabaseOptions serverDatabase = new ServerDatabaseOptions();
        try {
            Path passwordFile = null;
            Path keyStorePasswordFile = null;
            for (int i = 0; i < args.length; i++) {
                String option = args[i];
                if (option.equals("--help")) {
                    System.out.println(USAGE);
                    return;
                }
                if (i + 1 >= args.length) {
                    throw new IllegalArgumentException(option + " needs a value");
                }
                String value = args[++i];
                if (serverDatabase.take(option, value)) {
                    continue;
                }
                switch (option) {
                    case "--db":
                        config.database = Paths.get(value);
                        break;
                    case "--user":
                        config.user = value;
                        break;
                    case "--password-file":
                        passwordFile = Paths.get(value);
                        break;
                    case "--port":
                        config.port = number(option, value, 0, 65535);
                        break;
                    case "--port-file":
                        portFile = Paths.get(value);
                        break;
                    case "--hours":
                        config.hours = number(option, value, 1, 24 * 366);
                        break;
                    case "--keystore":
                        config.keyStore = Paths.get(value);
                        break;
                    case "--keystore-password-file":
                        keyStorePasswordFile = Paths.get(value);
                        break;
                    default:
                        throw new IllegalArgumentException("unknown option " + option);
                }
            }
            config.productDatabase = serverDatabase.database();
            if ((config.database == null) == (config.productDatabase == null)) {
                throw new IllegalArgumentException("give either --db or --db-url");
            }
            if (passwordFile == null || config.user.isEmpty()) {
                throw new IllegalArgumentException("--user and --password-file are required");
            }
            config.password = firstLine(passwordFile);
            if (config.keyStore != null) {
                if (keyStorePasswordFile == null) {
                    throw new IllegalArgumentException("--keystore needs --keystore-password-file");
                }
                config.keyStorePassword = firstLine(keyStorePasswordFile);
            }
        } catch (IllegalArgumentException | IOException e) {
            System.err.println("kx3devserver: " + e.getMessage());
            System.err.println(USAGE);
            System.exit(2);
            return;
        }
        config.log = System.err;
        try {
            DevServer s = start(config);
            Runtime.getRuntime().addShutdownHook(new Thread(s::close));
            if (portFile != null) {
                Path tmp = portFile.resolveSibling(portFile.getFileName() + ".tmp");
                Files.write(tmp, (s.port() + "\n").getBytes(StandardCharsets.US_ASCII));
                Files.move(tmp, portFile, StandardCopyOption.REPLACE_EXISTING,
                        StandardCopyOption.ATOMIC_MOVE);
            }
            System.out.println("kx3devserver listening on " + s.url());
            System.out.flush();
        } catch (IOException | GeneralSecurityException | RuntimeException e) {
            System.err.println("kx3devserver: cannot start: " + e);
            System.exit(1);
        }
    }

    private static int number(String option, String value, int min, int max) {
        try {
            int n = Integer.parseInt(value);
            if (n >= min && n <= max) {
                return n;
            }
        } catch (NumberFormatException e) {
            // reported below
        }
        throw new IllegalArgumentException(option + " takes a number from " + min + " to " + max
                + ", not \"" + value + "\"");
    }

    private static String firstLine(Path file) throws IOException {
        String text = new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        int end = text.indexOf('\n');
        return (end < 0 ? text : text.substring(0, end)).replace("\r", "");
    }
}
