package com.vorn.halden.kx3.e2e;

import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Properties;
import java.util.concurrent.TimeUnit;

/**
 * A throwaway PostgreSQL cluster in a directory of the test's own, made,
 * started and stopped by demo/pgcluster.sh: 127.0.0.1 only, a port chosen
 * free when it starts, password authentication, the product schema and seed
 * loaded. A watchdog of the script stops it should this process die; close()
 * stops it otherwise.
 */
final class PostgresCluster implements AutoCloseable {
    static final String DATABASE = "kx3";
    static final String USER = "kx3e2e";
    static final String PASSWORD = "e2e db pass";

    private final Path dir;
    private int port;

    PostgresCluster(Path dir) throws Exception {
        this.dir = dir;
        start();
    }

    /**
     * Starts the cluster (made on the first start) unless it runs; it keeps
     * its port from one start to the next.
     */
    void start() throws Exception {
        if (!run("", "pid", dir.toString()).isEmpty()) {
            return;
        }
        run(PASSWORD + "\n", "start", dir.toString(), DATABASE, USER,
                Long.toString(ProcessHandle.current().pid()));
        port = Integer.parseInt(new String(Files.readAllBytes(dir.resolve("port")),
                StandardCharsets.US_ASCII).trim());
    }

    /** Stops the server (pg_ctl, else its postmaster's pid); nothing when it is not running. */
    void stop() throws Exception {
        run("", "stop", dir.toString());
    }

    int port() {
        return port;
    }

    String url() {
        return "jdbc:postgresql://127.0.0.1:" + port + "/" + DATABASE;
    }

    /** Runs statements as the database's owner. */
    void execute(String... statements) throws SQLException {
        Properties p = new Properties();
        p.setProperty("user", USER);
        p.setProperty("password", PASSWORD);
        try (Connection c = DriverManager.getConnection(url(), p); Statement s = c.createStatement()) {
            for (String statement : statements) {
                s.execute(statement);
            }
        }
    }

    @Override
    public void close() throws Exception {
        stop();
    }

    /** Runs the script; its output, or an error with it when the script fails. */
    private String run(String input, String... args) throws Exception {
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("kx3.pgcluster"));
        command.addAll(Arrays.asList(args));
        Path log = dir.resolveSibling(dir.getFileName() + "-" + args[0] + ".log");
        Process p = new ProcessBuilder(command).redirectErrorStream(true)
                .redirectOutput(ProcessBuilder.Redirect.to(log.toFile())).start();
        try (Writer w = new OutputStreamWriter(p.getOutputStream(), StandardCharsets.UTF_8)) {
            w.write(input);
        } catch (IOException e) {
            // the script ended before reading: its status says why
        }
        if (!p.waitFor(120, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            throw new AssertionError("pgcluster.sh " + args[0] + " took over 120 s");
        }
        String output = new String(Files.readAllBytes(log), StandardCharsets.UTF_8);
        if (p.exitValue() != 0) {
            throw new AssertionError("pgcluster.sh " + String.join(" ", args) + " failed:\n" + output);
        }
        return output.trim();
    }
}
