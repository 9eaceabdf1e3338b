package com.vorn.halden.kx3;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * The columns of one data-access class's result table: names and whether a
 * column holds integers or text. Column i of a result is what the agent's
 * collector reads from index i. The management server and the classes share
 * these definitions, so the wire format cannot drift from the readers.
 */
public final class Layout {
    private final String table;
    private final List<String> names;
    private final boolean[] integer;

    private Layout(String table, List<String> names, boolean[] integer) {
        this.table = table;
        this.names = Collections.unmodifiableList(names);
        this.integer = integer;
    }

    /** Builds a layout from columnTexts "NAME" (text) or "NAME:i" (integer), column 0 first. */
    public static Layout of(String table, String... columnTexts) {
        List<String> names = new ArrayList<>();
        boolean[] integer = new boolean[columnTexts.length];
        for (int i = 0; i < columnTexts.length; i++) {
            String column = columnTexts[i];
            if (column.endsWith(":i")) {
                integer[i] = true;
                column = column.substring(0, column.length() - 2);
            }
            if (names.contains(column)) {
                throw new IllegalArgumentException("column " + column + " twice in layout " + table);
            }
            names.add(column);
        }
        return new Layout(table, names, integer);
    }

    public String table() {
        return table;
    }

    public int size() {
        return names.size();
    }

    public String name(int column) {
        return names.get(column);
    }

    public List<String> names() {
        return names;
    }

    public boolean isInteger(int column) {
        return integer[column];
    }

    /** Index of a column by name; IllegalArgumentException when absent. */
    public int index(String name) {
        int i = names.indexOf(name);
        if (i < 0) {
            throw new IllegalArgumentException("no column " + name + " in layout " + table);
        }
        return i;
    }

    /** An empty row of this layout: text cells null, integer cells 0. */
    public Object[] newRow() {
        Object[] row = new Object[size()];
        for (int i = 0; i < row.length; i++) {
            if (integer[i]) {
                row[i] = 0;
            }
        }
        return row;
    }
}
