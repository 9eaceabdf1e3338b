package com.vorn.halden.kx3.bridgetest;

import java.util.ArrayList;
import java.util.List;

/**
 * Answers with what it was given: row 0 the constructor's arguments, row 1
 * the key store, row 2 the setFilters overload or database set-up that was
 * called (its name and signature in cell 0, then its arguments).
 */
public class EchoTable extends ProbeTable {
    private final List<String> keyStore = new ArrayList<>();
    private final List<String> call = new ArrayList<>();

    public EchoTable(String url, String login, String password) {
        super(url, login, password);
        Liveness.track(this, "EchoTable");
    }

    @Override
    public int setupJKS(String keyStoreFile, String keyStorePassword) {
        keyStore.add(keyStoreFile);
        keyStore.add(keyStorePassword);
        return 0;
    }

    private void record(String signature, Object... args) {
        call.clear();
        call.add(signature);
        for (Object arg : args) {
            call.add(String.valueOf(arg));
        }
    }

    public void setFilters(String a) {
        record("(Ljava/lang/String;)V", a);
    }

    public void setFilters(String a, String b) {
        record("(Ljava/lang/String;Ljava/lang/String;)V", a, b);
    }

    public void setFilters(String a, String b, String c) {
        record("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", a, b, c);
    }

    public void setFilters(String a, String b, int c) {
        record("(Ljava/lang/String;Ljava/lang/String;I)V", a, b, c);
    }

    public void setFilters(String a, int b) {
        record("(Ljava/lang/String;I)V", a, b);
    }

    public void setFilters(String a, int b, int c) {
        record("(Ljava/lang/String;II)V", a, b, c);
    }

    public void setFilters(String a, long b, long c) {
        record("(Ljava/lang/String;JJ)V", a, b, c);
    }

    public int setupDB(String instanceFile, String aggregateFile, String dbType, String dbHost, String dbPort,
            String dbName, String dbUser, String dbPassword, int hoursDisplay, int summarizationInterval) {
        record("setupDB", instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword,
                hoursDisplay, summarizationInterval);
        return 0;
    }

    public int setupDBH(String instanceFile, String aggregateFile, String dbType, String dbHost, String dbPort,
            String dbName, String dbUser, String dbPassword) {
        record("setupDBH", instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword);
        return 0;
    }

    @Override
    public int makeRequest() {
        rows.clear();
        addRow(url, login, password);
        addRow(keyStore.toArray(new String[0]));
        addRow(call.toArray(new String[0]));
        return 0;
    }

    /** Blank inputs arrive as empty strings; an input "null" asks for a null answer. */
    public String getManagedSystemName(String a, String b, String c, String d) {
        if ("null".equals(a)) {
            return null;
        }
        return a + "|" + b + "|" + c + "|" + d;
    }
}
