package com.vorn.halden.kx3;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * What the test data-access classes serve, read from the file named by the
 * system property kx3.test.scenario when a class is constructed. One
 * directive a line, fields separated by tabs:
 *   calls    path        append one line per call of the class to path
 *   fail     step        the step reports failure (non-zero, or -1 rows)
 *   throw    step        the step throws
 *   count    n           getNumberRows returns n whatever the rows
 *   sleep    ms          makeRequest takes at least ms milliseconds
 *   pause    row  ms     reading the first cell of row waits ms first
 *   row      cell...     one result row; a cell \N is null
 *   generate n  columns  n rows: column 1 "application-r", the others r + c
 * Steps: construct, setupJKS, setupDB, setFilters, makeRequest,
 * getNumberRows, cleardataList.
 */
final class Scenario {
    static final String NULL_CELL = "\\N";

    final Set<String> failing = new HashSet<>();
    final Set<String> throwing = new HashSet<>();
    final List<String[]> rows = new ArrayList<>();
    Integer count;
    long sleepMillis;
    int pauseRow = -1;
    long pauseMillis;
    private PrintWriter calls;

    static Scenario load() {
        Scenario scenario = new Scenario();
        String path = System.getProperty("kx3.test.scenario");
        if (path == null) return scenario;
        List<String> lines;
        try {
            lines = Files.readAllLines(Paths.get(path), StandardCharsets.UTF_8);
        } catch (IOException e) {
            return scenario;  // no file: an empty result
        }
        for (String line : lines) scenario.apply(line.split("\t", -1));
        return scenario;
    }

    private void apply(String[] fields) {
        switch (fields[0]) {
            case "calls":
                try {
                    calls = new PrintWriter(new OutputStreamWriter(
                            new FileOutputStream(fields[1], true), StandardCharsets.UTF_8), true);
                } catch (IOException e) {
                    calls = null;
                }
                break;
            case "fail": failing.add(fields[1]); break;
            case "throw": throwing.add(fields[1]); break;
            case "count": count = Integer.valueOf(fields[1]); break;
            case "sleep": sleepMillis = Long.parseLong(fields[1]); break;
            case "pause":
                pauseRow = Integer.parseInt(fields[1]);
                pauseMillis = Long.parseLong(fields[2]);
                break;
            case "row": {
                String[] cells = new String[fields.length - 1];
                for (int i = 1; i < fields.length; ++i) cells[i - 1] = NULL_CELL.equals(fields[i]) ? null : fields[i];
                rows.add(cells);
                break;
            }
            case "generate": {
                int n = Integer.parseInt(fields[1]);
                int columns = Integer.parseInt(fields[2]);
                for (int r = 0; r < n; ++r) {
                    String[] cells = new String[columns];
                    for (int c = 0; c < columns; ++c) cells[c] = c == 1 ? "application-" + r : String.valueOf(r + c);
                    rows.add(cells);
                }
                break;
            }
            default:
                break;
        }
    }

    void record(String call) {
        if (calls != null) calls.println(call);
    }

    /** 0, or 1 when the step is to fail; throws when it is to throw. */
    int step(String name) {
        if (throwing.contains(name)) throw new IllegalStateException("scenario: " + name + " throws");
        return failing.contains(name) ? 1 : 0;
    }

    static void sleep(long millis) {
        if (millis <= 0) return;
        try {
            Thread.sleep(millis);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
