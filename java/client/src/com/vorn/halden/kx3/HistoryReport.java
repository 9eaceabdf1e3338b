package com.vorn.halden.kx3;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.EnumSet;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;

/**
 * The figures of one monitor's history records within a time window,
 * grouped by the name fields of a layout and, for trend layouts, by
 * summarization interval. An instance record counts as one transaction, an
 * aggregate record as its count; averages are totals divided by counts,
 * rounded to the nearest millisecond.
 */
public final class HistoryReport {
    private static final Set<HistoryField> NAMES = EnumSet.of(HistoryField.APPLICATION,
            HistoryField.TRANSACTION, HistoryField.SERVER, HistoryField.CLIENT,
            HistoryField.STATUS_CODE);

    private final String monitor;
    private final HistoryField[] fields;
    private final Set<HistoryField> grouping = EnumSet.noneOf(HistoryField.class);
    private final boolean trend;
    private final long windowStart;
    private final long windowEnd;
    private final long spanMillis;
    private final int spanMinutes;
    /**
     * The groups by their names (and interval start). Looked up once per
     * record, so by hash; put in name order once, when the table is made.
     */
    private final Map<List<Object>, Totals> groups = new HashMap<>();
    /** The key of the record being added, reused: a copy is kept only for a new group. */
    private final List<Object> probe = new ArrayList<>(6);

    /**
     * @param windowEnd the current time; records later than it are left out
     * @param hours the window is the hours before windowEnd
     * @param spanMinutes the summarization interval of trend layouts
     */
    public HistoryReport(String monitor, HistoryField[] fields, long windowEnd, int hours,
            int spanMinutes) {
        this.monitor = monitor;
        this.fields = fields.clone();
        for (HistoryField f : fields) {
            if (NAMES.contains(f)) {
                grouping.add(f);
            }
        }
        this.trend = Arrays.asList(fields).contains(HistoryField.START_TIME);
        this.windowEnd = windowEnd;
        this.windowStart = windowEnd - hours * 3_600_000L;
        this.spanMinutes = spanMinutes;
        this.spanMillis = spanMinutes * 60_000L;
    }

    /** The window's start: records at or before it are left out. */
    public long windowStart() {
        return windowStart;
    }

    /** Counts the record when it is this monitor's and lies in the window (start excluded, end included). */
    public void add(HistoryRecord r) {
        if (!r.monitor.equals(monitor) || r.time <= windowStart || r.time > windowEnd) {
            return;
        }
        probe.clear();
        for (HistoryField f : NAMES) {
            if (grouping.contains(f)) {
                probe.add(name(r, f));
            }
        }
        if (trend) {
            probe.add(Math.floorDiv(r.time, spanMillis) * spanMillis);
        }
        Totals totals = groups.get(probe);
        if (totals == null) {
            totals = new Totals();
            groups.put(new ArrayList<>(probe), totals);
        }
        totals.add(r);
    }

    private static Object name(HistoryRecord r, HistoryField f) {
        switch (f) {
            case APPLICATION:
                return r.application;
            case TRANSACTION:
                return r.transaction;
            case SERVER:
                return r.server;
            case CLIENT:
                return r.client;
            default:
                return r.status;
        }
    }

    /** One row per group, in the order of the group names (and interval start). */
    public ResultTable table(Layout layout) {
        return table(layout, inNameOrder());
    }

    private List<Map.Entry<List<Object>, Totals>> inNameOrder() {
        List<Map.Entry<List<Object>, Totals>> entries = new ArrayList<>(groups.entrySet());
        entries.sort((a, b) -> compareKeys(a.getKey(), b.getKey()));
        return entries;
    }

    /**
     * The groups with the highest average response time first (ties in name
     * order), at most limit rows.
     */
    public ResultTable worst(Layout layout, int limit) {
        // A stable sort of the groups in name order: ties stay in name order.
        List<Map.Entry<List<Object>, Totals>> entries = inNameOrder();
        entries.sort(Comparator.comparingLong(
                (Map.Entry<List<Object>, Totals> e) -> -e.getValue().average(e.getValue().response)));
        return table(layout, entries.subList(0, Math.min(limit, entries.size())));
    }

    private ResultTable table(Layout layout, Iterable<Map.Entry<List<Object>, Totals>> entries) {
        ResultTable table = new ResultTable(layout);
        for (Map.Entry<List<Object>, Totals> e : entries) {
            table.add(row(e.getKey(), e.getValue()));
        }
        return table;
    }

    private Object[] row(List<Object> key, Totals t) {
        Object[] row = new Object[fields.length];
        int k = 0;
        Map<HistoryField, Object> names = new TreeMap<>();
        for (HistoryField f : NAMES) {
            if (grouping.contains(f)) {
                names.put(f, key.get(k++));
            }
        }
        long start = trend ? (Long) key.get(k) : 0;
        for (int i = 0; i < fields.length; i++) {
            switch (fields[i]) {
                case KEY:
                    StringBuilder text = new StringBuilder();
                    for (Object o : key) {
                        text.append(text.length() == 0 ? "" : "/")
                                .append(o instanceof Long ? Timestamps.tremac((Long) o) : o);
                    }
                    row[i] = text.toString();
                    break;
                case APPLICATION:
                case TRANSACTION:
                case SERVER:
                case CLIENT:
                case STATUS_CODE:
                    row[i] = names.get(fields[i]);
                    break;
                case HITS:
                    row[i] = clamp(t.count);
                    break;
                case AVERAGE_RESPONSE:
                    row[i] = clamp(t.average(t.response));
                    break;
                case AVERAGE_SERVER:
                    row[i] = clamp(t.average(t.server));
                    break;
                case AVERAGE_NETWORK:
                    row[i] = clamp(t.average(t.network));
                    break;
                case AVERAGE_CLIENT:
                    row[i] = clamp(t.average(t.client));
                    break;
                case ALERTS:
                    row[i] = clamp(t.alerts);
                    break;
                case START_TIME:
                    row[i] = Timestamps.tremac(start);
                    break;
                case SPAN:
                    row[i] = spanMinutes;
                    break;
                default:
                    throw new IllegalStateException("field " + fields[i]);
            }
        }
        return row;
    }

    private static int clamp(long value) {
        return (int) Math.max(0, Math.min(Integer.MAX_VALUE, value));
    }

    @SuppressWarnings({"unchecked", "rawtypes"})
    private static int compareKeys(List<Object> a, List<Object> b) {
        for (int i = 0; i < a.size(); i++) {
            int c = ((Comparable) a.get(i)).compareTo(b.get(i));
            if (c != 0) {
                return c;
            }
        }
        return 0;
    }

    private static final class Totals {
        long count;
        long response;
        long server;
        long network;
        long client;
        long alerts;

        /**
         * The figures are non-negative, so a sum past the long range stops at
         * Long.MAX_VALUE instead of wrapping to a negative count or average;
         * the cells then show Integer.MAX_VALUE.
         */
        void add(HistoryRecord r) {
            count = saturatedSum(count, r.count);
            response = saturatedSum(response, r.totalResponse);
            server = saturatedSum(server, r.totalServer);
            network = saturatedSum(network, r.totalNetwork);
            client = saturatedSum(client, r.totalClient);
            alerts = saturatedSum(alerts, r.alerts);
        }

        private static long saturatedSum(long a, long b) {
            long sum = a + b;
            return sum < 0 ? Long.MAX_VALUE : sum;
        }

        long average(long total) {
            return count == 0 ? 0 : Math.round((double) total / count);
        }
    }
}
