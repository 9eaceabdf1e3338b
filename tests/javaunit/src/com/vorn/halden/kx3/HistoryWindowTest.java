package com.vorn.halden.kx3;

import static com.vorn.halden.kx3.Fixtures.NOW;
import static com.vorn.halden.kx3.Fixtures.aggregate;
import static com.vorn.halden.kx3.Fixtures.instance;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.Function;
import org.junit.After;
import org.junit.Before;
import org.junit.Rule;
import org.junit.Test;
import org.junit.rules.TemporaryFolder;

import static com.vorn.halden.kx3.HistoryField.*;

/**
 * The windowed reader over 48 hours of history gives the figures of a read
 * of the whole files: records at the window's edges, records appended late
 * (up to the tolerance), a partial last line and a file replaced between two
 * requests. Now is 12:00 UTC; the window is 8 hours.
 */
public class HistoryWindowTest {
    private static final int HOURS = 8;
    private static final long HOUR = 3_600_000L;
    private static final long START = NOW - HOURS * HOUR;  // excluded; START + 1 is the first included

    @Rule
    public final TemporaryFolder temp = new TemporaryFolder();

    private Path instances;
    private Path aggregates;

    @Before
    public void world() {
        Fixtures.fixClock(NOW);
        instances = temp.getRoot().toPath().resolve("instagg.dat");
        aggregates = temp.getRoot().toPath().resolve("aggragg.dat");
    }

    @After
    public void clock() {
        Fixtures.realClock();
    }

    /** 48 hours of history in time order, a record every 20 s, with the edge cases placed where they would be written. */
    private static List<String> instanceLines(long until, String unfinishedTail) {
        List<String> lines = new ArrayList<>();
        lines.add("# instance history");
        int i = 0;
        for (long t = NOW - 48 * HOUR; t <= until; t += 20_000, i++) {
            lines.add(instance(t, i % 7 == 0 ? "CAT" : "WRM", "App" + (i % 5), "tran" + (i % 3), "srv" + (i % 2),
                    "c" + (i % 4), i % 11 == 0 ? 500 : 200, 100 + i % 900, 50, 30, 20, i % 13 == 0 ? 1 : 0));
            if (t == START - 20_000 * 3) {
                // The window's edges, written in time order with the others.
                lines.add(instance(START, "WRM", "Edge", "at start", "s", "c", 200, 7000, 0, 0, 0, 1));
            }
            if (t == START + 5 * 60_000) {
                // A batch written 35 minutes late: old records after ones of the window, so
                // a search that ignored the disorder could start reading past the window's first.
                for (int k = 0; k < 3000; k++) {
                    lines.add(instance(START - 30 * 60_000 + k, "WRM", "Batch", "late", "s", "c", 200, 10, 0, 0, 0, 0));
                }
            }
            if (t == START + 50 * 60_000) {
                // Appended 50 minutes late: lies just inside the window, after newer records.
                lines.add(instance(START + 1, "WRM", "Late", "first ms", "s", "c", 200, 9000, 0, 0, 0, 1));
                lines.add(instance(START + 1 - 1, "WRM", "Late", "at start", "s", "c", 200, 9100, 0, 0, 0, 1));
                lines.add(instance(START + 10 * 60_000, "WRM", "Late", "inside", "s", "c", 200, 9200, 0, 0, 0, 0));
            }
        }
        lines.add(instance(NOW, "WRM", "Edge", "at end", "s", "c", 200, 8000, 0, 0, 0, 1));
        lines.add(instance(NOW + 1, "WRM", "Edge", "after end", "s", "c", 200, 8100, 0, 0, 0, 1));
        lines.add("not a record");
        lines.add(unfinishedTail);
        return lines;
    }

    private static List<String> aggregateLines() {
        List<String> lines = new ArrayList<>();
        for (long t = NOW - 48 * HOUR; t < NOW; t += 60_000) {
            lines.add(aggregate(t, 60, "CAT", "Teller", "t" + (t / 60_000 % 3), "core", "desk", 200,
                    (int) (t / 60_000 % 17) + 1, 1000, 500, 300, 200, 0));
        }
        // An hour-long interval written when it ended: stamped with its start, an hour back.
        lines.add(aggregate(NOW - HOURS * HOUR + 30 * 60_000, 3600, "CAT", "Teller", "hourly", "core", "desk", 200,
                60, 60_000, 0, 0, 0, 3));
        return lines;
    }

    /** Writes the lines, the last one without its newline. */
    private static void write(Path file, List<String> lines) throws Exception {
        String text = String.join("\n", lines);
        Path tmp = file.resolveSibling(file.getFileName() + ".new");
        Files.write(tmp, text.getBytes(StandardCharsets.UTF_8));
        Files.move(tmp, file, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
    }

    /** The figures of a read of both whole files, the way the table builds them. */
    private List<String> fullRead(String monitor, boolean worst, HistoryField... fields) throws Exception {
        HistoryReport report = new HistoryReport(monitor, fields, NOW, HOURS, 30);
        HistoryFile.instances(instances.toString()).read(report::add);
        HistoryFile.aggregates(aggregates.toString()).read(report::add);
        Layout layout = HistoryField.layout("full", fields);
        return text(worst ? report.worst(layout, HistoryTable.WORST_LIMIT) : report.table(layout));
    }

    private static List<String> text(ResultTable table) {
        List<String> rows = new ArrayList<>();
        for (Object[] row : table.rows()) {
            rows.add(Arrays.toString(row));
        }
        return rows;
    }

    private List<String> windowed(HistoryTable table) {
        assertEquals(0, table.setupDB(instances.toString(), aggregates.toString(), "", "", "", "", "", "", HOURS, 30));
        assertEquals(table.lastError(), 0, table.makeRequest());
        List<String> rows = new ArrayList<>();
        for (int r = 0; r < table.getNumberRows(); r++) {
            Object[] row = new Object[table.layout().size()];
            for (int c = 0; c < row.length; c++) {
                row[c] = table.layout().isInteger(c) ? (Object) table.getElementInt(r, c) : table.getElementString(r, c);
            }
            rows.add(Arrays.toString(row));
        }
        return rows;
    }

    private static final class Case {
        final Function<String, HistoryTable> make;
        final String monitor;
        final boolean worst;
        final HistoryField[] fields;

        Case(Function<String, HistoryTable> make, String monitor, boolean worst, HistoryField... fields) {
            this.make = make;
            this.monitor = monitor;
            this.worst = worst;
            this.fields = fields;
        }
    }

    private static final Case[] TABLES = {
        new Case(u -> new WRMApp(u, "", ""), "WRM", false,
                KEY, APPLICATION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS),
        new Case(u -> new WRMWorst(u, "", ""), "WRM", true,
                KEY, APPLICATION, TRANSACTION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS),
        new Case(u -> new CATTranTrend(u, "", ""), "CAT", false,
                KEY, APPLICATION, TRANSACTION, HITS, AVERAGE_RESPONSE, AVERAGE_SERVER, AVERAGE_NETWORK, AVERAGE_CLIENT, ALERTS,
                START_TIME, SPAN),
    };

    private void assertSameAsFullRead(String when) throws Exception {
        for (Case c : TABLES) {
            HistoryTable table = c.make.apply("");
            List<String> expected = fullRead(c.monitor, c.worst, c.fields);
            assertTrue(when + ": the window holds figures", expected.size() > 1);
            assertEquals(when + " " + table.getClass().getSimpleName(), expected, windowed(table));
        }
    }

    @Test
    public void theWindowGivesTheFiguresOfTheWholeFile() throws Exception {
        String tail = instance(NOW - 1000, "WRM", "Edge", "unfinished", "s", "c", 200, 5000, 0, 0, 0, 0);
        write(instances, instanceLines(NOW - 1, tail));
        write(aggregates, aggregateLines());
        assertSameAsFullRead("first file");
        List<String> apps = windowed(new WRMApp("", "", ""));
        assertTrue(apps.toString(), apps.stream().anyMatch(r -> r.startsWith("[Late, Late, 2, 9100")));
        assertTrue(apps.toString(), apps.stream().anyMatch(r -> r.startsWith("[Edge, Edge, 1, 8000")));

        HistoryFile.ReadSummary summary = HistoryFile.instances(instances.toString()).readSince(START, r -> { });
        long size = Files.size(instances);
        assertTrue("reading begins past most of the 48 hours: " + summary.startOffset + " of " + size,
                summary.startOffset > size * 3 / 5);

        // Replaced between two requests by a file with 4 fewer hours, then appended to.
        write(instances, instanceLines(NOW - 4 * HOUR, tail));
        assertSameAsFullRead("replaced file");
        Files.write(instances, ("\n" + instance(NOW - 2, "WRM", "Edge", "appended", "s", "c", 200, 1, 0, 0, 0, 0) + "\n")
                .getBytes(StandardCharsets.UTF_8), java.nio.file.StandardOpenOption.APPEND);
        assertSameAsFullRead("appended file");
    }

    @Test
    public void aFileWithoutOldRecordsIsReadFromItsStart() throws Exception {
        Object[][] cases = {
            // instance lines, start offset
            {new String[0], 0L},
            {new String[] {"# only a comment"}, 0L},
            {new String[] {instance(NOW - 60_000, "WRM", "A", "t", "s", "c", 200, 1, 0, 0, 0, 0)}, 0L},
        };
        for (Object[] c : cases) {
            Fixtures.lines(instances, (String[]) c[0]);
            assertEquals(c[1], HistoryFile.instances(instances.toString()).readSince(START, r -> { }).startOffset);
        }
    }
}
