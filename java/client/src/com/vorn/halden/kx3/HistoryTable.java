package com.vorn.halden.kx3;

/**
 * Base of the WRM and CAT classes: reads both history files given to
 * setupDB and reports one monitor's records of the last "hours to display"
 * by the layout's fields.
 */
public abstract class HistoryTable extends DataAccess {
    /** The worst-transaction table shows this many transactions. */
    public static final int WORST_LIMIT = 10;

    private final String monitor;
    private final Layout layout;
    private final HistoryField[] fields;
    private final boolean worst;

    protected HistoryTable(String url, String login, String password, String monitor,
            boolean worst, HistoryField... fields) {
        super(url, login, password);
        this.monitor = monitor;
        this.fields = fields;
        this.worst = worst;
        this.layout = HistoryField.layout(getClass().getSimpleName(), fields);
    }

    public Layout layout() {
        return layout;
    }

    @Override
    protected ResultTable fetch() throws DataAccessException {
        HistorySettings h = history();
        HistoryReport report = new HistoryReport(monitor, fields, now(), h.hours,
                h.summarizationMinutes);
        // Only this monitor's records later than the window's start count, so
        // only the end of each file is read and only those records are parsed.
        HistoryFile.instances(h.instanceFile).readSince(report.windowStart(), monitor, report::add);
        HistoryFile.aggregates(h.aggregateFile).readSince(report.windowStart(), monitor, report::add);
        return worst ? report.worst(layout, WORST_LIMIT) : report.table(layout);
    }
}
