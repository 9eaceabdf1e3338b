package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.Fixtures.NOW;
import static org.junit.Assert.assertEquals;

import java.nio.file.Path;
import java.util.Arrays;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The two classes that read the product database over JDBC: the history
 * rows of the last 24 hours, newest first, joined with the names of their
 * group, policy, agent, application, user and transaction. Now is
 * 2026-03-01 12:00 UTC.
 */
public class DatabaseTablesTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private Path db;

    @Before
    public void world() throws Exception {
        Fixtures.fixClock(NOW);
        Path dir = temp.getRoot().toPath();
        long h = 3_600_000L;
        db = Fixtures.database(dir.resolve("product.db"),
                "INSERT INTO category_types VALUES (1, 'Web Applications')",
                "INSERT INTO policy_groups VALUES ('G1', 'Shop', 1)",
                "INSERT INTO policies VALUES ('P1', 'G1', 'Checkout', 'Transaction response time', 1000, 'Probes')",
                "INSERT INTO agents VALUES ('A', 'probe-a', 1)",
                "INSERT INTO applications VALUES ('APP', 'Shop', 'WRM', 'Commerce', 'prod', '')",
                "INSERT INTO transactions VALUES ('T1', 'APP', 'POST /checkout', 'T-1', 1000, '')",
                "INSERT INTO users VALUES ('U1', 'anna')",
                "INSERT INTO relation_maps VALUES ('RA', 'P1', 'A', 'T1')",
                // 11:00: 3 transactions, 2 succeeded, 1 aborted, 1 over, 2000 ms, 300..1100 ms.
                "INSERT INTO aggregate_history VALUES (1, 'RA', 'U1', " + (NOW - h) + ", 600, 3, 2, 0, 1, 1, 2000, 300, 1100)",
                // 11:30: an interval without transactions.
                "INSERT INTO aggregate_history VALUES (2, 'RA', 'U1', " + (NOW - h / 2) + ", 600, 0, 0, 0, 0, 0, 0, -1, -1)",
                // 25 hours ago: outside.
                "INSERT INTO aggregate_history VALUES (3, 'RA', 'U1', " + (NOW - 25 * h) + ", 600, 5, 5, 0, 0, 0, 500, 100, 100)",
                "INSERT INTO instance_history VALUES (10, 'RA', 'U1', 10, NULL, 1, " + (NOW - h) + ", 'transaction', 'S', 850)",
                "INSERT INTO instance_history VALUES (11, 'RA', 'U1', 10, 10, 2, " + (NOW - h) + ", 'step', 'S', 400)");
    }

    @After
    public void clock() {
        Fixtures.realClock();
    }

    @Test
    public void aggregateHistoryNewestFirst() {
        DatabaseAgentOTOH history = new DatabaseAgentOTOH("", "", "");
        assertEquals(0, history.setupDBH("./instagg.dat", "./aggragg.dat", "sqlite", "", "",
                db.toString(), "", ""));
        assertEquals(history.lastError(), 0, history.makeRequest());
        String names = "|Shop|G1|Checkout|P1|RA|probe-a|Shop|APP|anna|U1|POST /checkout|T1";
        assertEquals(Arrays.asList(
                "1260301113000000|600|-1|-1|-1|0|0|0|0" + names + "|2|-1|Web Applications|0",
                // 2000/3 = 667 ms; 2 of 3 available: 66%.
                "1260301110000000|600|667|300|1100|3|1|0|1" + names + "|1|66|Web Applications|2"),
                Fixtures.rows(history, Layouts.AGGREGATE_HISTORY));
    }

    @Test
    public void instanceHistoryNewestFirst() {
        DatabaseAgentITOH history = new DatabaseAgentITOH("", "", "");
        assertEquals(0, history.setupDBH("", "", "", "", "", db.toString(), "", ""));
        assertEquals(history.lastError(), 0, history.makeRequest());
        String names = "|Shop|G1|Checkout|P1|RA|probe-a|Shop|APP|anna|U1|POST /checkout|T1|Web Applications";
        assertEquals(Arrays.asList(
                "1260301110000000|step" + names + "|11|10|400",
                "1260301110000000|transaction" + names + "|10|10|850"),
                Fixtures.rows(history, Layouts.INSTANCE_HISTORY));
    }

    @Test
    public void jdbcUrlsFollowTheDatabaseType() throws Exception {
        String[][] cases = {
            {"", "", "", "/var/lib/kx3/product.db", "jdbc:sqlite:/var/lib/kx3/product.db"},
            {"SQLite", "ignored", "1", "product.db", "jdbc:sqlite:product.db"},
            {"postgresql", "db.example", "5432", "kx3", "jdbc:postgresql://db.example:5432/kx3"},
            {"mysql", "", "", "kx3", "jdbc:mysql://localhost/kx3"},
            {"db2", "db2.example", "50000", "KX3", "jdbc:db2://db2.example:50000/KX3"},
            {"oracle", "ora", "1521", "KX3", "jdbc:oracle:thin:@//ora:1521/KX3"},
            {"sqlserver", "sql", "1433", "kx3", "jdbc:sqlserver://sql:1433;databaseName=kx3"},
        };
        for (String[] c : cases) {
            assertEquals(c[4], DatabaseSettings.of(c[0], c[1], c[2], c[3], "", "").jdbcUrl());
        }
    }
}
