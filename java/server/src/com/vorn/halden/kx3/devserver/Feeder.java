package com.vorn.halden.kx3.devserver;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Random;

/**
 * Makes the demo world move: every interval it appends what the monitors
 * measured to the two history files (instances of the WRM applications,
 * interval aggregates of the CAT applications) and adds aggregate and
 * instance history for every relation map to the product database.
 * Response times drift slowly and spike now and then, so figures change
 * from one sample to the next. On its first run it fills the last hours
 * so the tables are not empty at the start; once an hour it drops history
 * older than --keep-hours (48 by default).
 */
public final class Feeder {
    private static final String USAGE = "usage: kx3feeder --db FILE --instances FILE --aggregates FILE"
            + " [--interval SECONDS] [--backfill-minutes N] [--keep-hours N] [--seed N]"
            + " [--ready-file FILE] [--once]\n  " + ServerDatabaseOptions.USAGE
            + " instead of --db: a server database";

    private static final class Transaction {
        String application;
        String monitor;
        String name;
        int thresholdMs;
        /** The copy of a scaled world the transaction belongs to: its id's "#<k>", or "". */
        String copy;
        List<String> servers = new ArrayList<>();
        /** The clients of its copy of the world, so groups of application and client grow with the scale only. */
        List<String> clients;
    }

    private static final class Relation {
        String id;
        int thresholdMs;
        List<int[]> nodes = new ArrayList<>(); // {row id, parent row id or -1, time share}
    }

    private final Connection db;
    private final Path instanceFile;
    private final Path aggregateFile;
    private final Random random;
    private final List<Transaction> transactions = new ArrayList<>();
    private final List<String> clients = new ArrayList<>();
    private final List<String> users = new ArrayList<>();
    private final List<Relation> relations = new ArrayList<>();
    private long nextInstanceId;
    private long nextAggregateId;

    Feeder(Connection db, Path instanceFile, Path aggregateFile, long seed) throws SQLException {
        this.db = db;
        this.instanceFile = instanceFile;
        this.aggregateFile = aggregateFile;
        this.random = new Random(seed);
        load();
    }

    private void load() throws SQLException {
        Map<String, Transaction> byApp = new HashMap<>();
        try (Statement s = db.createStatement()) {
            try (ResultSet rs = s.executeQuery("SELECT t.id, a.name, a.monitor, t.name, t.threshold_ms,"
                    + " a.id FROM transactions t JOIN applications a ON a.id = t.application_id"
                    + " ORDER BY t.id")) {
                while (rs.next()) {
                    Transaction t = new Transaction();
                    t.application = rs.getString(2);
                    t.monitor = rs.getString(3);
                    t.name = rs.getString(4);
                    t.thresholdMs = rs.getInt(5);
                    t.copy = copyOf(rs.getString(1));
                    transactions.add(t);
                    byApp.put(rs.getString(1) + "@" + rs.getString(6), t);
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT application_id, name FROM servers ORDER BY id")) {
                while (rs.next()) {
                    for (Map.Entry<String, Transaction> e : byApp.entrySet()) {
                        if (e.getKey().endsWith("@" + rs.getString(1))) {
                            e.getValue().servers.add(rs.getString(2));
                        }
                    }
                }
            }
            Map<String, List<String>> clientsByCopy = new HashMap<>();
            try (ResultSet rs = s.executeQuery("SELECT id, name FROM clients ORDER BY id")) {
                while (rs.next()) {
                    clients.add(rs.getString(2));
                    clientsByCopy.computeIfAbsent(copyOf(rs.getString(1)), k -> new ArrayList<>()).add(rs.getString(2));
                }
            }
            for (Transaction t : byApp.values()) {
                t.clients = clientsByCopy.getOrDefault(t.copy, clients);
            }
            try (ResultSet rs = s.executeQuery("SELECT id FROM users ORDER BY id")) {
                while (rs.next()) {
                    users.add(rs.getString(1));
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT r.id, p.threshold_ms FROM relation_maps r"
                    + " JOIN policies p ON p.id = r.policy_id ORDER BY r.id")) {
                while (rs.next()) {
                    Relation r = new Relation();
                    r.id = rs.getString(1);
                    r.thresholdMs = rs.getInt(2);
                    relations.add(r);
                }
            }
            for (Relation r : relations) {
                try (PreparedStatement p = db.prepareStatement("SELECT row_id, parent_row_id,"
                        + " time_share FROM topology_nodes WHERE relmap_id = ? ORDER BY row_id")) {
                    p.setString(1, r.id);
                    try (ResultSet rs = p.executeQuery()) {
                        while (rs.next()) {
                            int parent = rs.getInt(2);
                            r.nodes.add(new int[] {rs.getInt(1), rs.wasNull() ? -1 : parent, rs.getInt(3)});
                        }
                    }
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT COALESCE(MAX(id), 0) FROM instance_history")) {
                nextInstanceId = rs.next() ? rs.getLong(1) + 1 : 1;
            }
            try (ResultSet rs = s.executeQuery("SELECT COALESCE(MAX(id), 0) FROM aggregate_history")) {
                nextAggregateId = rs.next() ? rs.getLong(1) + 1 : 1;
            }
        }
        transactions.removeIf(t -> t.servers.isEmpty());
        if (transactions.isEmpty() || clients.isEmpty() || users.isEmpty()) {
            throw new SQLException("the product database has no transactions with servers, clients"
                    + " or users to feed");
        }
    }

    /** The copy an id of a scaled world belongs to (product-scale.sql): "#<k>", or "" for the first. */
    private static String copyOf(String id) {
        int hash = id.indexOf('#');
        return hash < 0 ? "" : id.substring(hash);
    }

    /** A response time around 60% of the threshold, drifting over a quarter hour, spiking rarely. */
    private int responseTime(int thresholdMs, long time) {
        double drift = 1 + 0.35 * Math.sin(2 * Math.PI * (time % 900_000L) / 900_000.0);
        double noise = Math.exp(random.nextGaussian() * 0.25);
        double spike = random.nextDouble() < 0.05 ? 2.5 : 1;
        return Math.max(5, (int) (thresholdMs * 0.6 * drift * noise * spike));
    }

    private int statusCode() {
        double p = random.nextDouble();
        return p < 0.92 ? 200 : p < 0.95 ? 304 : p < 0.98 ? 404 : 500;
    }

    private <T> T pick(List<T> list) {
        return list.get(random.nextInt(list.size()));
    }

    /** Feeds one interval that starts at {@code start}; {@code scale} multiplies the volumes. */
    void tick(long start, int spanSeconds, int scale) throws IOException, SQLException {
        StringBuilder instances = new StringBuilder();
        StringBuilder aggregates = new StringBuilder();
        for (Transaction t : transactions) {
            if (t.monitor.equals("WRM")) {
                int n = (1 + random.nextInt(4)) * scale;
                for (int i = 0; i < n; i++) {
                    long time = start + (long) (random.nextDouble() * spanSeconds * 1000);
                    int rt = responseTime(t.thresholdMs, time);
                    int serverMs = rt * 55 / 100;
                    int networkMs = rt * 25 / 100;
                    instances.append(time).append("\tWRM\t").append(t.application).append('\t')
                            .append(t.name).append('\t').append(pick(t.servers)).append('\t')
                            .append(pick(t.clients)).append('\t').append(statusCode()).append('\t')
                            .append(rt).append('\t').append(serverMs).append('\t').append(networkMs)
                            .append('\t').append(rt - serverMs - networkMs).append('\t')
                            .append(rt > t.thresholdMs ? 1 : 0).append('\n');
                }
            } else {
                int count = (5 + random.nextInt(20)) * scale;
                long total = 0;
                long server = 0;
                long network = 0;
                long alerts = 0;
                for (int i = 0; i < count; i++) {
                    int rt = responseTime(t.thresholdMs, start);
                    total += rt;
                    server += rt * 60 / 100;
                    network += rt * 15 / 100;
                    alerts += rt > t.thresholdMs ? 1 : 0;
                }
                aggregates.append(start).append('\t').append(spanSeconds).append("\tCAT\t")
                        .append(t.application).append('\t').append(t.name).append('\t')
                        .append(pick(t.servers)).append('\t').append(pick(t.clients)).append('\t')
                        .append(statusCode()).append('\t').append(count).append('\t').append(total)
                        .append('\t').append(server).append('\t').append(network).append('\t')
                        .append(total - server - network).append('\t').append(alerts).append('\n');
            }
        }
        append(instanceFile, instances);
        append(aggregateFile, aggregates);
        feedDatabase(start, spanSeconds, scale);
    }

    /** Appends whole lines in one write, so a reader never sees half a record. */
    private static void append(Path file, CharSequence lines) throws IOException {
        if (lines.length() == 0) {
            return;
        }
        try (OutputStream out = new FileOutputStream(file.toFile(), true)) {
            out.write(lines.toString().getBytes(StandardCharsets.UTF_8));
        }
    }

    private void feedDatabase(long start, int spanSeconds, int scale) throws SQLException {
        boolean autoCommit = db.getAutoCommit();
        db.setAutoCommit(false);
        try (PreparedStatement aggregate = db.prepareStatement("INSERT INTO aggregate_history"
                + " (id, relmap_id, user_id, start_time, span_seconds, total_count, success_count,"
                + " failure_count, abort_count, violation_count, total_ms, min_ms, max_ms)"
                + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                PreparedStatement instance = db.prepareStatement("INSERT INTO instance_history"
                + " (id, relmap_id, user_id, root_id, parent_id, row_id, time, type, outcome,"
                + " response_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) {
            for (Relation r : relations) {
                int total = (2 + random.nextInt(8)) * scale;
                int failed = 0;
                int aborted = 0;
                int violations = 0;
                long totalMs = 0;
                int min = Integer.MAX_VALUE;
                int max = 0;
                for (int i = 0; i < total; i++) {
                    int rt = responseTime(r.thresholdMs, start);
                    double p = random.nextDouble();
                    failed += p < 0.03 ? 1 : 0;
                    aborted += p >= 0.03 && p < 0.04 ? 1 : 0;
                    violations += rt > r.thresholdMs ? 1 : 0;
                    totalMs += rt;
                    min = Math.min(min, rt);
                    max = Math.max(max, rt);
                }
                aggregate.setLong(1, nextAggregateId++);
                aggregate.setString(2, r.id);
                aggregate.setString(3, pick(users));
                aggregate.setLong(4, start);
                aggregate.setInt(5, spanSeconds);
                aggregate.setInt(6, total);
                aggregate.setInt(7, total - failed - aborted);
                aggregate.setInt(8, failed);
                aggregate.setInt(9, aborted);
                aggregate.setInt(10, violations);
                aggregate.setLong(11, totalMs);
                aggregate.setInt(12, min);
                aggregate.setInt(13, max);
                aggregate.addBatch();

                long time = start + (long) (random.nextDouble() * spanSeconds * 1000);
                int rt = responseTime(r.thresholdMs, time);
                String outcome = random.nextDouble() < 0.95 ? "S" : "F";
                String user = pick(users);
                long root = nextInstanceId;
                Map<Integer, Long> byRow = new HashMap<>();
                for (int[] node : r.nodes) {
                    long id = nextInstanceId++;
                    byRow.put(node[0], id);
                    instance.setLong(1, id);
                    instance.setString(2, r.id);
                    instance.setString(3, user);
                    instance.setLong(4, root);
                    if (node[1] < 0 || byRow.get(node[1]) == null) {
                        instance.setNull(5, java.sql.Types.BIGINT);
                    } else {
                        instance.setLong(5, byRow.get(node[1]));
                    }
                    instance.setInt(6, node[0]);
                    instance.setLong(7, time);
                    instance.setString(8, id == root ? "transaction" : "step");
                    instance.setString(9, outcome);
                    instance.setInt(10, id == root ? rt : rt * node[2] / 100);
                    instance.addBatch();
                }
            }
            aggregate.executeBatch();
            instance.executeBatch();
            db.commit();
        } catch (SQLException e) {
            db.rollback();
            throw e;
        } finally {
            db.setAutoCommit(autoCommit);
        }
    }

    /** Fills the minutes before now when the history is empty, one minute per interval. */
    void backfill(long now, int minutes) throws IOException, SQLException {
        boolean empty = size(instanceFile) == 0 && size(aggregateFile) == 0;
        if (!empty || minutes <= 0) {
            return;
        }
        long first = (now - minutes * 60_000L) / 60_000L * 60_000L;
        for (long t = first; t + 60_000L <= now; t += 60_000L) {
            tick(t, 60, 2);
        }
    }

    /**
     * Drops history older than the cutoff from both files and the database,
     * so a demo left running does not slow every sample down. A file is
     * rewritten beside itself and renamed over the old one, so readers see
     * either the old or the new file, never a part.
     */
    void prune(long cutoff) throws IOException, SQLException {
        for (Path file : new Path[] {instanceFile, aggregateFile}) {
            pruneFile(file, cutoff);
        }
        try (PreparedStatement a = db.prepareStatement("DELETE FROM aggregate_history WHERE start_time < ?");
                PreparedStatement i = db.prepareStatement("DELETE FROM instance_history WHERE time < ?")) {
            a.setLong(1, cutoff);
            a.executeUpdate();
            i.setLong(1, cutoff);
            i.executeUpdate();
        }
    }

    /** Longest line a rewrite keeps, in bytes: any longer is beyond what the readers take in characters. */
    static final int MAX_LINE_BYTES = 4 * com.vorn.halden.kx3.HistoryFile.MAX_LINE_CHARS;

    /**
     * Rewrites one history file without its records older than the cutoff,
     * streaming it with one line of at most MAX_LINE_BYTES in memory. Lines
     * that are not records (comments) stay; longer lines, which no reader
     * takes, go; an unfinished last line (an append in progress) stays as it is.
     */
    static void pruneFile(Path file, long cutoff) throws IOException {
        if (!Files.exists(file)) {
            return;
        }
        if (!Files.isRegularFile(file)) {
            throw new IOException("history file " + file.toAbsolutePath() + " is not a regular file");
        }
        Path tmp = file.resolveSibling(file.getFileName() + ".prune");
        try (java.io.InputStream in = Files.newInputStream(file);
                OutputStream out = new java.io.BufferedOutputStream(Files.newOutputStream(tmp), 1 << 16)) {
            byte[] buffer = new byte[1 << 16];
            byte[] line = new byte[MAX_LINE_BYTES + 1];
            int length = 0;
            boolean overlong = false;
            for (int n; (n = in.read(buffer)) > 0; ) {
                for (int i = 0; i < n; i++) {
                    byte b = buffer[i];
                    if (b != '\n') {
                        if (length < line.length) {
                            line[length++] = b;
                        } else {
                            overlong = true;
                        }
                        continue;
                    }
                    if (!overlong && !isOlder(line, length, cutoff)) {
                        out.write(line, 0, length);
                        out.write('\n');
                    }
                    length = 0;
                    overlong = false;
                }
            }
            if (!overlong && length > 0) {
                out.write(line, 0, length);
            }
        }
        Files.move(tmp, file, java.nio.file.StandardCopyOption.REPLACE_EXISTING,
                java.nio.file.StandardCopyOption.ATOMIC_MOVE);
    }

    /** Whether the line is a record (its time, then a tab) older than the cutoff. */
    private static boolean isOlder(byte[] line, int length, long cutoff) {
        long time = 0;
        int i = 0;
        for (; i < length && i < 19 && line[i] >= '0' && line[i] <= '9'; i++) {
            time = time * 10 + (line[i] - '0');
        }
        return i > 0 && i < length && line[i] == '\t' && time < cutoff;
    }

    private static long size(Path file) throws IOException {
        return Files.exists(file) ? Files.size(file) : 0;
    }

    public static void main(String[] args) {
        Path database = null;
        Path instances = null;
        Path aggregates = null;
        int interval = 10;
        int backfillMinutes = 120;
        int keepHours = 48;
        long seed = System.nanoTime();
        Path ready = null;
        boolean once = false;
        ServerDatabaseOptions serverOptions = new ServerDatabaseOptions();
        ProductDatabase product;
        try {
            for (int i = 0; i < args.length; i++) {
                String option = args[i];
                if (option.equals("--help")) {
                    System.out.println(USAGE);
                    return;
                }
                if (option.equals("--once")) {
                    once = true;
                    continue;
                }
                if (i + 1 >= args.length) {
                    throw new IllegalArgumentException(option + " needs a value");
                }
                String value = args[++i];
                if (serverOptions.take(option, value)) {
                    continue;
                }
                switch (option) {
                    case "--db":
                        database = Paths.get(value);
                        break;
                    case "--instances":
                        instances = Paths.get(value);
                        break;
                    case "--aggregates":
                        aggregates = Paths.get(value);
                        break;
                    case "--interval":
                        interval = Integer.parseInt(value);
                        break;
                    case "--backfill-minutes":
                        backfillMinutes = Integer.parseInt(value);
                        break;
                    case "--keep-hours":
                        keepHours = Integer.parseInt(value);
                        break;
                    case "--seed":
                        seed = Long.parseLong(value);
                        break;
                    case "--ready-file":
                        ready = Paths.get(value);
                        break;
                    default:
                        throw new IllegalArgumentException("unknown option " + option);
                }
            }
            ProductDatabase server = serverOptions.database();
            if ((database == null) == (server == null) || instances == null || aggregates == null) {
                throw new IllegalArgumentException("--db or --db-url, --instances and --aggregates are required");
            }
            product = server != null ? server : ProductDatabase.file(database);
            if (interval < 1) {
                throw new IllegalArgumentException("--interval must be at least 1 second");
            }
            if (keepHours < 1) {
                throw new IllegalArgumentException("--keep-hours must be at least 1");
            }
            if (database != null && !Files.isRegularFile(database)) {
                throw new IllegalArgumentException("product database " + database + " does not exist");
            }
        } catch (IllegalArgumentException e) {
            System.err.println("kx3feeder: " + e.getMessage());
            System.err.println(USAGE);
            System.exit(2);
            return;
        }
        try (Connection db = product.openForWriting()) {
            if (product.type().equals("sqlite")) {
                try (Statement s = db.createStatement()) {
                    // Readers (server, agent) then never wait for the feeder's writes.
                    s.execute("PRAGMA journal_mode=WAL");
                    s.execute("PRAGMA busy_timeout=5000");
                }
            }
            Feeder feeder = new Feeder(db, instances, aggregates, seed);
            long now = System.currentTimeMillis();
            feeder.backfill(now, backfillMinutes);
            if (ready != null) {
                // Tells whoever started us that the history is complete up to now.
                Files.write(ready, new byte[0]);
            }
            // Each interval is fed once it is over, so no record lies in the future.
            long span = interval * 1000L;
            long start = now / span * span - (once ? span : 0);
            while (true) {
                if (!once) {
                    Thread.sleep(Math.max(0, start + span - System.currentTimeMillis()));
                }
                feeder.tick(start, interval, 1);
                if (Math.floorMod(start, 3_600_000L) < span) {
                    feeder.prune(start - keepHours * 3_600_000L);
                }
                start += span;
                if (once) {
                    break;
                }
            }
        } catch (SQLException | IOException e) {
            System.err.println("kx3feeder: " + e);
            System.exit(1);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
