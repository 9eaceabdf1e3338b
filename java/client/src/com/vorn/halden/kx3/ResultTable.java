package com.vorn.halden.kx3;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

/**
 * A rectangular result: rows of cells, each cell an Integer, a String or
 * null, laid out by a {@link Layout}.
 */
public final class ResultTable {
    private final Layout layout;
    private final List<Object[]> rows = new ArrayList<>();

    public ResultTable(Layout layout) {
        this.layout = layout;
    }

    public Layout layout() {
        return layout;
    }

    /** Adds a row; it must have exactly the layout's width, integers in integer columns. */
    public void add(Object[] row) {
        if (row.length != layout.size()) {
            throw new IllegalArgumentException("row of " + row.length + " cells for layout "
                    + layout.table() + " of " + layout.size() + " columns");
        }
        for (int i = 0; i < row.length; i++) {
            boolean ok = layout.isInteger(i) ? row[i] instanceof Integer
                    : row[i] == null || row[i] instanceof String;
            if (!ok) {
                throw new IllegalArgumentException("cell " + layout.name(i) + " of layout "
                        + layout.table() + " holds " + row[i]);
            }
        }
        rows.add(row);
    }

    public int size() {
        return rows.size();
    }

    public List<Object[]> rows() {
        return Collections.unmodifiableList(rows);
    }

    private Object cell(int row, int column) {
        if (row < 0 || row >= rows.size() || column < 0 || column >= layout.size()) {
            return null;
        }
        return rows.get(row)[column];
    }

    /**
     * The cell as an int: integers as they are, text holding a decimal
     * integer as its value, anything else (other text, null, a cell outside
     * the table) 0.
     */
    public int getInt(int row, int column) {
        Object cell = cell(row, column);
        if (cell instanceof Integer) {
            return (Integer) cell;
        }
        if (cell instanceof String) {
            try {
                return Integer.parseInt(((String) cell).trim());
            } catch (NumberFormatException e) {
                return 0;
            }
        }
        return 0;
    }

    /** The cell as text: integers in decimal; null for a null cell or one outside the table. */
    public String getString(int row, int column) {
        Object cell = cell(row, column);
        return cell == null ? null : cell.toString();
    }
}
