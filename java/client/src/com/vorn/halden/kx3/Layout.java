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

    /** Builds a layout from specs "NAME" (text) or "NAME:i" (integer), column 0 first. */
    public static Layout of(String table, String... specs) {
        List<String> names = new ArrayList<>();
        boolean[] integer = new boolean[specs.length];
        for (int i = 0; i < specs.length; i++) {
            String spec = specs[i];
            if (spec.endsWith(":i")) {
                integer[i] = true;
                spec = spec.substring(0, spec.length() - 2);
            }
            if (names.contains(spec)) {
                throw new IllegalArgumentException("column " + spec + " twice in layout " + table);
            }
            names.add(spec);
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
