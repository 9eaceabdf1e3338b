package com.vorn.halden.kx3.e2e;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

/** The statements of an SQL file such as the product seed, whose quoted texts may hold ';'. */
final class SqlScript {
    private SqlScript() {
    }

    static List<String> read(String file) throws IOException {
        return statements(new String(Files.readAllBytes(Paths.get(file)), StandardCharsets.UTF_8));
    }

    /** Splits at ';' outside quotes and drops "--" comments outside quotes. */
    static List<String> statements(String text) {
        List<String> statements = new ArrayList<>();
        StringBuilder current = new StringBuilder();
        boolean quoted = false;
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            if (!quoted && c == '-' && i + 1 < text.length() && text.charAt(i + 1) == '-') {
                while (i < text.length() && text.charAt(i) != '\n') {
                    i++;
                }
                current.append('\n');
                continue;
            }
            if (c == '\'') {
                quoted = !quoted; // a doubled quote toggles twice
            }
            if (c == ';' && !quoted) {
                add(statements, current);
                continue;
            }
            current.append(c);
        }
        add(statements, current);
        return statements;
    }

    private static void add(List<String> statements, StringBuilder current) {
        String statement = current.toString().trim();
        if (!statement.isEmpty()) {
            statements.add(statement);
        }
        current.setLength(0);
    }
}
