package com.vorn.halden.kx3;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The management server's answer format: UTF-8 text, one line per row,
 * cells separated by a tab. The first line is "#" followed by the column
 * names. In a cell a backslash escapes itself ("\\\\"), a tab ("\\t"), a
 * newline ("\\n") and a carriage return ("\\r"); "\\N" alone is a null
 * cell. Integers are written in decimal.
 */
public final class WireFormat {
    public static final String CONTENT_TYPE = "text/tab-separated-values; charset=utf-8";

    private WireFormat() {
    }

    public static String write(ResultTable table) {
        StringBuilder out = new StringBuilder();
        out.append('#').append(String.join("\t", table.layout().names())).append('\n');
        for (Object[] row : table.rows()) {
            for (int i = 0; i < row.length; i++) {
                if (i > 0) {
                    out.append('\t');
                }
                escape(out, row[i]);
            }
            out.append('\n');
        }
        return out.toString();
    }

    private static void escape(StringBuilder out, Object cell) {
        if (cell == null) {
            out.append("\\N");
            return;
        }
        String s = cell.toString();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            switch (c) {
                case '\\':
                    out.append("\\\\");
                    break;
                case '\t':
                    out.append("\\t");
                    break;
                case '\n':
                    out.append("\\n");
                    break;
                case '\r':
                    out.append("\\r");
                    break;
                default:
                    out.append(c);
            }
        }
    }

    /** Reads an answer of the given layout; an error naming the line at fault. */
    public static ResultTable read(String text, Layout layout) throws DataAccessException {
        String[] lines = text.split("\n", -1);
        if (lines.length == 0 || !lines[0].startsWith("#")) {
            throw new DataAccessException("answer has no header line");
        }
        List<String> header = Arrays.asList(lines[0].substring(1).split("\t", -1));
        if (!header.equals(layout.names())) {
            throw new DataAccessException("answer has columns " + header + ", expected "
                    + layout.names());
        }
        ResultTable table = new ResultTable(layout);
        int end = lines.length;
        if (!lines[end - 1].isEmpty()) {
            throw new DataAccessException("answer is cut short: its last line has no end");
        }
        for (int n = 1; n < end - 1; n++) {
            List<String> cells = split(lines[n]);
            if (cells.size() != layout.size()) {
                throw new DataAccessException("answer line " + (n + 1) + " has " + cells.size()
                        + " cells, expected " + layout.size());
            }
            Object[] row = new Object[cells.size()];
            for (int i = 0; i < row.length; i++) {
                String cell = cells.get(i);
                if (layout.isInteger(i)) {
                    try {
                        row[i] = Integer.parseInt(cell);
                    } catch (NumberFormatException e) {
                        throw new DataAccessException("answer line " + (n + 1) + " column "
                                + layout.name(i) + ": \"" + cell + "\" is not an integer");
                    }
                } else {
                    row[i] = cell;
                }
            }
            table.add(row);
        }
        return table;
    }

    /** Splits a line into unescaped cells; a null cell is null. */
    private static List<String> split(String line) throws DataAccessException {
        List<String> cells = new ArrayList<>();
        StringBuilder cell = new StringBuilder();
        boolean isNull = false;
        for (int i = 0; i < line.length(); i++) {
            char c = line.charAt(i);
            if (c == '\t') {
                cells.add(isNull ? null : cell.toString());
                cell.setLength(0);
                isNull = false;
            } else if (c == '\\') {
                if (++i == line.length()) {
                    throw new DataAccessException("answer line ends in a lone backslash");
                }
                char e = line.charAt(i);
                switch (e) {
                    case '\\':
                        cell.append('\\');
                        break;
                    case 't':
                        cell.append('\t');
                        break;
                    case 'n':
                        cell.append('\n');
                        break;
                    case 'r':
                        cell.append('\r');
                        break;
                    case 'N':
                        isNull = true;
                        break;
                    default:
                        throw new DataAccessException("answer has an unknown escape \\" + e);
                }
            } else {
                cell.append(c);
            }
        }
        cells.add(isNull ? null : cell.toString());
        return cells;
    }
}
