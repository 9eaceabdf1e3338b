package com.vorn.halden.kx3;

import java.util.List;

/**
 * A data-access class for tests: serves the result table of the scenario
 * (see Scenario) and records every call it receives, with its arguments.
 */
public class ScenarioTable {
    protected final Scenario scenario;
    private List<String[]> rows;

    public ScenarioTable(String url, String login, String password) {
        scenario = Scenario.load();
        scenario.record("construct " + getClass().getSimpleName() + " " + url + " " + login + " " + password);
        if (scenario.step("construct") != 0) throw new IllegalStateException("scenario: construct fails");
    }

    public int setupJKS(String keyStoreFile, String keyStorePassword) {
        scenario.record("setupJKS " + keyStoreFile + " " + keyStorePassword);
        return scenario.step("setupJKS");
    }

    public int setupDB(String instanceFile, String aggregateFile, String type, String host, String port,
                       String name, String user, String password, int hours, int interval) {
        scenario.record(String.join(" ", "setupDB", instanceFile, aggregateFile, type, host, port, name, user,
                password, String.valueOf(hours), String.valueOf(interval)));
        return scenario.step("setupDB");
    }

    public void setFilters(String first, String second) {
        scenario.record("setFilters " + first + " " + second);
        scenario.step("setFilters");
    }

    public int makeRequest() {
        scenario.record("makeRequest");
        Scenario.sleep(scenario.sleepMillis);
        int status = scenario.step("makeRequest");
        if (status == 0) rows = scenario.rows;
        return status;
    }

    public int getNumberRows() {
        scenario.record("getNumberRows");
        if (scenario.step("getNumberRows") != 0) return -1;
        if (scenario.count != null) return scenario.count;
        return rows == null ? -1 : rows.size();
    }

    private String cell(int row, int column) {
        if (row == scenario.pauseRow && column != 0) {
            scenario.pauseRow = -1;
            Scenario.sleep(scenario.pauseMillis);
        }
        if (rows == null || row < 0 || row >= rows.size()) return null;
        String[] cells = rows.get(row);
        return column >= 0 && column < cells.length ? cells[column] : null;
    }

    /** The cell's leading whole number (0 for none), so a cell serves as text and as number. */
    public int getElementInt(int row, int column) {
        scenario.record("int " + row + " " + column);
        String text = cell(row, column);
        if (text == null) return 0;
        int end = 0;
        if (end < text.length() && text.charAt(end) == '-') ++end;
        while (end < text.length() && Character.isDigit(text.charAt(end))) ++end;
        try {
            return Integer.parseInt(text.substring(0, end));
        } catch (NumberFormatException e) {
            return 0;
        }
    }

    public String getElementString(int row, int column) {
        scenario.record("string " + row + " " + column);
        return cell(row, column);
    }

    public int cleardataList() {
        scenario.record("cleardataList");
        rows = null;
        return scenario.step("cleardataList");
    }

    public int printData() {
        scenario.record("printData");
        return 0;
    }
}
