package com.vorn.halden.kx3.devserver;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import com.vorn.halden.kx3.Fixtures;
import com.vorn.halden.kx3.HistoryFile;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.ResultSet;
import java.sql.Statement;
import java.util.HashSet;
import java.util.Set;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/** The demo feeder writes history that the classes read and the database holds, and prunes it. */
public class FeederTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    /** In a virtual machine of its own with a 32 MB heap: prunes a history file. */
    public static final class PruneFile {
        public static void main(String[] args) throws Exception {
            Feeder.pruneFile(java.nio.file.Paths.get(args[0]), Long.parseLong(args[1]));
        }
    }

    @Test
    public void pruningStreamsTheFileWhateverItsLines() throws Exception {
        Path file = temp.getRoot().toPath().resolve("instagg.dat");
        String old = Fixtures.instance(Fixtures.NOW - 1, "WRM", "Shop", "GET /", "web1", "c", 200, 1, 0, 0, 0, 0);
        String kept = Fixtures.instance(Fixtures.NOW, "WRM", "Shop", "GET /", "web1", "c", 200, 2, 0, 0, 0, 0);
        byte[] chunk = "x".repeat(1 << 20).getBytes(java.nio.charset.StandardCharsets.US_ASCII);
        try (java.io.OutputStream out = new java.io.BufferedOutputStream(java.nio.file.Files.newOutputStream(file))) {
            out.write((old + "\n# a comment\n" + old + "\n").getBytes(java.nio.charset.StandardCharsets.UTF_8));
            out.write(Long.toString(Fixtures.NOW - 1).getBytes(java.nio.charset.StandardCharsets.US_ASCII));
            for (int i = 0; i < 40; i++) {
                out.write(chunk);  // an old record's time, then 40 MB without a tab
            }
            out.write(("\n" + kept + "\n" + old).getBytes(java.nio.charset.StandardCharsets.UTF_8));
        }
        Process p = new ProcessBuilder(Path.of(System.getProperty("java.home"), "bin", "java").toString(),
                "-Xmx32m", "-cp", System.getProperty("java.class.path"), PruneFile.class.getName(),
                file.toString(), Long.toString(Fixtures.NOW)).redirectErrorStream(true).start();
        String output = new String(p.getInputStream().readAllBytes(), java.nio.charset.StandardCharsets.UTF_8);
        assertEquals(output, 0, p.waitFor());
        // Old records go, lines that are not records stay; the unfinished last line is an append in progress.
        assertEquals("# a comment\n" + kept + "\n" + old,
                new String(java.nio.file.Files.readAllBytes(file), java.nio.charset.StandardCharsets.UTF_8));
    }

    @Test
    public void oneIntervalOfHistoryForEveryMonitorAndRelation() throws Exception {
        Path dir = temp.getRoot().toPath();
        Path db = Fixtures.database(dir.resolve("product.db"),
                "INSERT INTO category_types VALUES (1, 'Web')",
                "INSERT INTO policy_groups VALUES ('G', 'Shop', 1)",
                "INSERT INTO policies VALUES ('P', 'G', 'Checkout', 'Response time', 1000, 'Probes')",
                "INSERT INTO agents VALUES ('A', 'probe', 1)",
                "INSERT INTO applications VALUES ('W', 'Shop', 'WRM', 'g', 'i', '')",
                "INSERT INTO applications VALUES ('C', 'Teller', 'CAT', 'g', 'i', '')",
                "INSERT INTO transactions VALUES ('T1', 'W', 'GET /', 'T-1', 500, '')",
                "INSERT INTO transactions VALUES ('T2', 'C', 'Deposit', 'T-2', 900, '')",
                "INSERT INTO servers VALUES ('S1', 'web1', 'W')",
                "INSERT INTO servers VALUES ('S2', 'core', 'C')",
                "INSERT INTO clients VALUES ('C1', '10.0.0.1')",
                "INSERT INTO users VALUES ('U', 'anna')",
                "INSERT INTO relation_maps VALUES ('R', 'P', 'A', 'T1')",
                "INSERT INTO topology_nodes VALUES ('R', 1, NULL, 'web', 'web1.example', 'web1', 'Shop', 'g', 'i', 40)",
                "INSERT INTO topology_nodes VALUES ('R', 2, 1, 'db', 'db1.example', 'db1', 'Shop', 'g', 'i', 60)");
        Path instances = dir.resolve("instagg.dat");
        Path aggregates = dir.resolve("aggragg.dat");
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + db)) {
            Feeder feeder = new Feeder(c, instances, aggregates, 1);
            feeder.tick(Fixtures.NOW, 10, 1);
            feeder.tick(Fixtures.NOW + 10_000, 10, 1);
            try (Statement s = c.createStatement();
                    ResultSet rs = s.executeQuery("SELECT (SELECT COUNT(*) FROM aggregate_history),"
                            + " (SELECT COUNT(*) FROM instance_history WHERE id = root_id),"
                            + " (SELECT COUNT(*) FROM instance_history WHERE parent_id IS NOT NULL)")) {
                rs.next();
                assertEquals("one interval per relation and tick", 2, rs.getInt(1));
                assertEquals("one root instance per relation and tick", 2, rs.getInt(2));
                assertEquals("one step per further topology node", 2, rs.getInt(3));
            }
        }
        Set<String> monitors = new HashSet<>();
        HistoryFile.ReadSummary read = HistoryFile.instances(instances.toString()).read(r -> {
            monitors.add(r.monitor + " " + r.application);
            assertTrue(r.time >= Fixtures.NOW && r.time < Fixtures.NOW + 20_000);
        });
        assertEquals(0, read.malformed);
        read = HistoryFile.aggregates(aggregates.toString()).read(r -> monitors.add(r.monitor + " " + r.application));
        assertEquals(0, read.malformed);
        assertEquals(2, read.records);
        assertEquals(Set.of("WRM Shop", "CAT Teller"), monitors);

        // Pruning at the second interval's start leaves only that interval.
        try (Connection c = DriverManager.getConnection("jdbc:sqlite:" + db)) {
            new Feeder(c, instances, aggregates, 2).prune(Fixtures.NOW + 10_000);
            try (Statement s = c.createStatement();
                    ResultSet rs = s.executeQuery("SELECT (SELECT COUNT(*) FROM aggregate_history),"
                            + " (SELECT COUNT(*) FROM instance_history WHERE id = root_id)")) {
                rs.next();
                assertEquals(1, rs.getInt(1));
                assertEquals(1, rs.getInt(2));
            }
        }
        HistoryFile.instances(instances.toString()).read(r -> assertTrue(r.time >= Fixtures.NOW + 10_000));
        assertEquals(1, HistoryFile.aggregates(aggregates.toString()).read(r -> { }).records);
    }
}
