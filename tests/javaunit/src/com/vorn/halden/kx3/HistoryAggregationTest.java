package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.Fixtures.NOW;
import static com.vorn.halden.kx3.Fixtures.aggregate;
import static com.vorn.halden.kx3.Fixtures.instance;
import static com.vorn.halden.kx3.Fixtures.minutesBefore;
import static org.junit.Assert.assertEquals;

import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

/**
 * The WRM and CAT figures over a small history whose results are worked out
 * by hand. Now is 12:00 UTC. Records in the window (hours 2: after 10:00,
 * up to and including 12:00):
 *
 * <pre>
 * instances  11:50 WRM Shop "GET /"     web1 200  100 ms (60/30/10)    no alert
 *            11:40 WRM Shop "GET /"     web2 200  300 ms (180/90/30)   alert
 *            10:50 WRM Shop "POST /buy" web1 500 1000 ms (600/300/100) alert
 *            12:00 WRM Bank "login"     idp  200   51 ms (20/20/11)    no alert
 *            11:55 CAT Teller "Deposit" core 200 2000 ms (1000/500/500) alert
 * aggregates 11:20 WRM Shop "GET /" web1 200: 2 hits, totals 500 (300/100/100), 0 alerts
 *            11:30 CAT Teller "Deposit" core 200: 4 hits, totals 6000 (3000/1000/2000), 1 alert
 * </pre>
 *
 * and outside it: 09:59 (rt 5000) and exactly 10:00 (rt 7000) Shop "GET /",
 * a future record at 12:01 (rt 9000), an aggregate at 08:40 (100 hits).
 */
public class HistoryAggregationTest {
    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private Path dir;
    private Path instances;
    private Path aggregates;

    @Before
    public void world() throws Exception {
        Fixtures.fixClock(NOW);
        dir = temp.getRoot().toPath();
        instances = Fixtures.lines(dir.resolve("instagg.dat"),
                "# time monitor application transaction server client status rt server network client alert",
                instance(minutesBefore(NOW, 10), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 100, 60, 30, 10, 0),
                instance(minutesBefore(NOW, 20), "WRM", "Shop", "GET /", "web2", "10.0.0.2", 200, 300, 180, 90, 30, 1),
                instance(minutesBefore(NOW, 70), "WRM", "Shop", "POST /buy", "web1", "10.0.0.1", 500, 1000, 600, 300, 100, 1),
                instance(minutesBefore(NOW, 121), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 5000, 0, 0, 0, 1),
                instance(minutesBefore(NOW, 120), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 7000, 0, 0, 0, 1),
                instance(minutesBefore(NOW, -1), "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 9000, 0, 0, 0, 1),
                "",
                instance(minutesBefore(NOW, 5), "CAT", "Teller", "Deposit", "core", "desk7", 200, 2000, 1000, 500, 500, 1),
                instance(NOW, "WRM", "Bank", "login", "idp", "10.0.0.1", 200, 51, 20, 20, 11, 0));
        aggregates = Fixtures.lines(dir.resolve("aggragg.dat"),
                aggregate(minutesBefore(NOW, 40), 300, "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 2, 500, 300, 100, 100, 0),
                aggregate(minutesBefore(NOW, 30), 600, "CAT", "Teller", "Deposit", "core", "desk7", 200, 4, 6000, 3000, 1000, 2000, 1),
                aggregate(minutesBefore(NOW, 200), 300, "WRM", "Shop", "GET /", "web1", "10.0.0.1", 200, 100, 100000, 0, 0, 0, 0));
    }

    @After
    public void clock() {
        Fixtures.realClock();
    }

    private List<String> run(Function<String, HistoryTable> make, int hours, int minutes) {
        HistoryTable table = make.apply("");
        assertEquals(0, table.setupJKS("", ""));
        assertEquals(0, table.setupDB(instances.toString(), aggregates.toString(), "sqlite", "", "",
                "product.db", "", "", hours, minutes));
        assertEquals(table.lastError(), 0, table.makeRequest());
        List<String> rows = Fixtures.rows(table, table.layout());
        assertEquals(0, table.cleardataList());
        return rows;
    }

    private static final class Case {
        final String what;
        final Function<String, HistoryTable> make;
        final int hours;
        final int minutes;
        final List<String> rows;

        Case(String what, Function<String, HistoryTable> make, int hours, int minutes, String... rows) {
            this.what = what;
            this.make = make;
            this.hours = hours;
            this.minutes = minutes;
            this.rows = Arrays.asList(rows);
        }
    }

    @Test
    public void figuresAreAggregatesOfTheRecordsInTheWindow() {
        Case[] cases = {
            // Shop: 1+1+1+2 hits; response (100+300+1000+500)/5 = 380; server 1140/5 = 228,
            // network 520/5 = 104, client 240/5 = 48; alerts 1+1 = 2.
            new Case("applications, 2 hours", u -> new WRMApp(u, "", ""), 2, 30,
                    "Bank|1|51|20|20|11|0", "Shop|5|380|228|104|48|2"),
            // Three hours reach 09:59 and 10:00 (5000 and 7000 ms): 13900/7 = 1985.7.
            new Case("applications, 3 hours", u -> new WRMApp(u, "", ""), 3, 30,
                    "Bank|1|51|20|20|11|0", "Shop|7|1986|163|74|34|4"),
            // Teller: 1 + 4 hits, 8000/5 = 1600, 4000/5 = 800, 1500/5 = 300, 2500/5 = 500, 2 alerts.
            new Case("CAT applications", u -> new CATApp(u, "", ""), 2, 30,
                    "Teller|5|1600|800|300|500|2"),
            new Case("transactions", u -> new WRMTran(u, "", ""), 2, 30,
                    "Bank|login|1|51|20|20|11|0", "Shop|GET /|4|225|135|55|35|1",
                    "Shop|POST /buy|1|1000|600|300|100|1"),
            new Case("worst transactions first", u -> new WRMWorst(u, "", ""), 2, 30,
                    "Shop|POST /buy|1|1000|600|300|100|1", "Shop|GET /|4|225|135|55|35|1",
                    "Bank|login|1|51|20|20|11|0"),
            new Case("servers, name in column 8", u -> new WRMServer(u, "", ""), 2, 30,
                    "Bank|1|51|20|20|11|0|idp", "Shop|4|400|240|108|53|1|web1",
                    "Shop|1|300|180|90|30|1|web2"),
            new Case("clients, name in column 8", u -> new WRMClient(u, "", ""), 2, 30,
                    "Bank|1|51|20|20|11|0|10.0.0.1", "Shop|4|400|240|108|53|1|10.0.0.1",
                    "Shop|1|300|180|90|30|1|10.0.0.2"),
            new Case("hits by status code", u -> new WRMAppRequest(u, "", ""), 2, 30,
                    "Bank|1|200", "Shop|4|200", "Shop|1|500"),
            new Case("transaction hits, name in column 4", u -> new WRMTranRequest(u, "", ""), 2, 30,
                    "Bank|1|200|login", "Shop|4|200|GET /", "Shop|1|500|POST /buy"),
        };
        for (Case c : cases) {
            assertEquals(c.what, c.rows, run(c.make, c.hours, c.minutes));
        }
    }

    @Test
    public void trendTablesBucketBySummarizationInterval() {
        Case[] cases = {
            // 30-minute intervals from the hour: 10:50 in 10:30, 11:20 in 11:00,
            // 11:40 and 11:50 in 11:30, 12:00 in 12:00.
            new Case("application trend, 30 minutes", u -> new WRMAppTrend(u, "", ""), 2, 30,
                    "Bank|1|51|20|20|11|0|1260301120000000|30",
                    "Shop|1|1000|600|300|100|1|1260301103000000|30",
                    "Shop|2|250|150|50|50|0|1260301110000000|30",
                    "Shop|2|200|120|60|20|1|1260301113000000|30"),
            // One 2-hour interval from 10:00 holds all of Shop's window.
            new Case("application trend, 120 minutes", u -> new WRMAppTrend(u, "", ""), 2, 120,
                    "Bank|1|51|20|20|11|0|1260301120000000|120",
                    "Shop|5|380|228|104|48|2|1260301100000000|120"),
            new Case("CAT transaction trend, 15 minutes", u -> new CATTranTrend(u, "", ""), 2, 15,
                    "Teller|Deposit|4|1500|750|250|500|1|1260301113000000|15",
                    "Teller|Deposit|1|2000|1000|500|500|1|1260301114500000|15"),
            new Case("server trend, name in column 10", u -> new WRMServerTrend(u, "", ""), 2, 60,
                    "Bank|1|51|20|20|11|0|1260301120000000|60|idp",
                    "Shop|1|1000|600|300|100|1|1260301100000000|60|web1",
                    "Shop|3|200|120|43|37|0|1260301110000000|60|web1",
                    "Shop|1|300|180|90|30|1|1260301110000000|60|web2"),
            new Case("transaction request trend: start in 4, name in 5",
                    u -> new WRMTranRequestTrend(u, "", ""), 2, 60,
                    "Bank|1|200|1260301120000000|login", "Shop|4|200|1260301110000000|GET /",
                    "Shop|1|500|1260301100000000|POST /buy"),
        };
        for (Case c : cases) {
            assertEquals(c.what, c.rows, run(c.make, c.hours, c.minutes));
        }
    }

    @Test
    public void sumsPastTheLongRangeSaturateInsteadOfTurningNegative() throws Exception {
        String huge = "5000000000000000000";  // two of them overflow a long
        String max = Long.toString(Long.MAX_VALUE);
        long t = minutesBefore(NOW, 5);
        Object[][] cases = {
            // aggregate lines, instance lines, WRMApp rows
            {new String[] {
                String.join("\t", "" + t, "60", "WRM", "Huge", "t", "s", "c", "200", huge, huge, "0", "0", "0", huge),
                String.join("\t", "" + t, "60", "WRM", "Huge", "t", "s", "c", "200", huge, huge, "0", "0", "0", huge)},
                new String[0], "Huge|2147483647|1|0|0|0|2147483647"},
            {new String[0], new String[] {
                String.join("\t", "" + t, "WRM", "Slow", "t", "s", "c", "200", max, max, "0", max, "1"),
                String.join("\t", "" + t, "WRM", "Slow", "t", "s", "c", "200", max, max, "0", max, "1")},
                "Slow|2|2147483647|2147483647|0|2147483647|2"},
        };
        for (Object[] c : cases) {
            Fixtures.lines(aggregates, (String[]) c[0]);
            Fixtures.lines(instances, (String[]) c[1]);
            assertEquals(Arrays.asList((String) c[2]), run(u -> new WRMApp(u, "", ""), 1, 30));
        }
    }

    @Test
    public void worstTableKeepsTheTenSlowest() throws Exception {
        String[] lines = new String[12];
        for (int i = 0; i < lines.length; i++) {
            lines[i] = instance(minutesBefore(NOW, 1), "WRM", "App", "t" + (char) ('a' + i), "s", "c",
                    200, 100 + i, 0, 0, 0, 0);
        }
        Fixtures.lines(instances, lines);
        Fixtures.lines(aggregates);
        List<String> rows = run(u -> new WRMWorst(u, "", ""), 1, 30);
        assertEquals(HistoryTable.WORST_LIMIT, rows.size());
        assertEquals("App|tl|1|111|0|0|0|0", rows.get(0));
        assertEquals("App|tc|1|102|0|0|0|0", rows.get(9));
    }

    @Test
    public void columnZeroIsARowKeyAndCellsOutsideTheTableAreEmpty() {
        WRMApp app = new WRMApp("", "", "");
        app.setupDB(instances.toString(), aggregates.toString(), "", "", "", "", "", "", 2, 30);
        assertEquals(0, app.makeRequest());
        assertEquals("Bank", app.getElementString(0, 0));
        assertEquals(null, app.getElementString(0, 8));
        assertEquals(null, app.getElementString(2, 1));
        assertEquals(0, app.getElementInt(-1, 2));
        assertEquals("1", app.getElementString(0, 2));
    }
}
