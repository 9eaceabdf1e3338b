package com.vorn.halden.kx3.e2e;

import java.util.LinkedHashMap;
import java.util.Map;

/**
 * One row of the console's JSON output, {"table":"T","row":{"col":value,...}}
 * with values that are numbers, strings or null.
 */
final class JsonRow {
    final String table;
    final Map<String, Object> cells;

    private JsonRow(String table, Map<String, Object> cells) {
        this.table = table;
        this.cells = cells;
    }

    Object get(String column) {
        String key = column.toLowerCase();
        if (!cells.containsKey(key)) {
            throw new IllegalArgumentException("no column " + column + " in " + cells.keySet());
        }
        return cells.get(key);
    }

    String text(String column) {
        return (String) get(column);
    }

    long number(String column) {
        return (Long) get(column);
    }

    static JsonRow parse(String line) {
        Parser p = new Parser(line);
        Map<String, Object> outer = p.object();
        if (p.position != line.length()) {
            throw new IllegalArgumentException("trailing text in " + line);
        }
        @SuppressWarnings("unchecked")
        Map<String, Object> row = (Map<String, Object>) outer.get("row");
        Map<String, Object> cells = new LinkedHashMap<>();
        for (Map.Entry<String, Object> e : row.entrySet()) {
            cells.put(e.getKey().toLowerCase(), e.getValue());
        }
        return new JsonRow((String) outer.get("table"), cells);
    }

    private static final class Parser {
        final String text;
        int position;

        Parser(String text) {
            this.text = text;
        }

        char peek() {
            if (position >= text.length()) {
                throw new IllegalArgumentException("JSON ends early: " + text);
            }
            return text.charAt(position);
        }

        void expect(char c) {
            if (peek() != c) {
                throw new IllegalArgumentException("expected " + c + " at " + position + " in " + text);
            }
            position++;
        }

        Map<String, Object> object() {
            Map<String, Object> map = new LinkedHashMap<>();
            expect('{');
            if (peek() == '}') {
                position++;
                return map;
            }
            while (true) {
                String key = string();
                expect(':');
                map.put(key, value());
                if (peek() == ',') {
                    position++;
                    continue;
                }
                expect('}');
                return map;
            }
        }

        Object value() {
            char c = peek();
            if (c == '{') {
                return object();
            }
            if (c == '"') {
                return string();
            }
            if (text.startsWith("null", position)) {
                position += 4;
                return null;
            }
            int start = position;
            if (c == '-') {
                position++;
            }
            while (position < text.length() && Character.isDigit(text.charAt(position))) {
                position++;
            }
            return Long.parseLong(text.substring(start, position));
        }

        String string() {
            expect('"');
            StringBuilder s = new StringBuilder();
            while (true) {
                char c = text.charAt(position++);
                if (c == '"') {
                    return s.toString();
                }
                if (c != '\\') {
                    s.append(c);
                    continue;
                }
                char e = text.charAt(position++);
                switch (e) {
                    case 'n':
                        s.append('\n');
                        break;
                    case 't':
                        s.append('\t');
                        break;
                    case 'r':
                        s.append('\r');
                        break;
                    case 'b':
                        s.append('\b');
                        break;
                    case 'f':
                        s.append('\f');
                        break;
                    case 'u':
                        s.append((char) Integer.parseInt(text.substring(position, position + 4), 16));
                        position += 4;
                        break;
                    default:
                        s.append(e);
                }
            }
        }
    }
}
