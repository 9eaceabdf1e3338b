package com.vorn.halden.kx3.e2e;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/**
 * The real agent, run in a directory of its own with a configuration file
 * written for the test's world, driven through its console in JSON format.
 */
final class AgentRun implements AutoCloseable {
    /** What the console answered to one SELECT: its rows, or the error line. */
    static final class Answer {
        final List<JsonRow> rows = new ArrayList<>();
        String error;
        int count = -1;
    }

    private static final String END = "\u0000end";

    private final Path dir;
    private final Process process;
    private final Writer stdin;
    private final LinkedBlockingQueue<String> lines = new LinkedBlockingQueue<>();
    private final StringBuilder transcript = new StringBuilder();

    /** The agent's name as it derives it: the node name up to its first '.', at most 24 characters. */
    static String agentName() throws IOException {
        String node = new String(Files.readAllBytes(Paths.get("/proc/sys/kernel/hostname")),
                StandardCharsets.UTF_8).trim();
        int dot = node.indexOf('.');
        if (dot >= 0) {
            node = node.substring(0, dot);
        }
        return node.length() > 24 ? node.substring(0, 24) : node;
    }

    /** Encrypts a password for the configuration file with kx3crypt and the run's key file. */
    static String encrypt(Path keyFile, String password) throws Exception {
        Process p = new ProcessBuilder(System.getProperty("kx3.crypt"), "--key-file", keyFile.toString())
                .redirectError(ProcessBuilder.Redirect.INHERIT).start();
        try (Writer w = new OutputStreamWriter(p.getOutputStream(), StandardCharsets.UTF_8)) {
            w.write(password + "\n");
        }
        String cipher = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8).trim();
        assertTrue("kx3crypt timed out", p.waitFor(30, TimeUnit.SECONDS));
        assertEquals("kx3crypt failed", 0, p.exitValue());
        return cipher;
    }

    /**
     * Writes "<agent name>_x3.cfg" into dir from the settings (section name
     * to "KEY = value" lines) and starts the agent there.
     */
    AgentRun(Path dir, Map<String, List<String>> sections) throws Exception {
        this.dir = dir;
        StringBuilder config = new StringBuilder();
        for (Map.Entry<String, List<String>> section : sections.entrySet()) {
            config.append('[').append(section.getKey()).append("]\n");
            for (String entry : section.getValue()) {
                config.append(entry).append('\n');
            }
            config.append('\n');
        }
        Files.write(dir.resolve(agentName() + "_x3.cfg"), config.toString().getBytes(StandardCharsets.UTF_8));
        ProcessBuilder builder = new ProcessBuilder(System.getProperty("kx3.agent"))
                .directory(dir.toFile()).redirectError(dir.resolve("agent.stderr").toFile());
        Map<String, String> env = builder.environment();
        env.put("KX3_CONFIG_DIR", dir.toString());
        env.put("KX3_CLASSPATH", System.getProperty("kx3.classpath"));
        env.put("KX3_KEY_FILE", dir.resolve("kx3agent.key").toString());
        env.put("KX3_TRACE", "error");
        env.put("KX3_TRACE_FILE", dir.resolve("trace.log").toString());
        env.put("KX3_MSG_FILE_NAME", "kx3msg.log");
        env.put("JAVA_HOME", System.getProperty("kx3.javahome"));
        env.remove("KX3_JAVA_HOME");
        env.put("KX3_LIBJVM", System.getProperty("kx3.libjvm"));
        env.put("KX3_JVM_OPTIONS", "-Dkx3.logworker.interval.seconds=1");
        process = builder.start();
        stdin = new OutputStreamWriter(process.getOutputStream(), StandardCharsets.UTF_8);
        Thread reader = new Thread(() -> {
            try (BufferedReader out = new BufferedReader(
                    new InputStreamReader(process.getInputStream(), StandardCharsets.UTF_8))) {
                String line;
                while ((line = out.readLine()) != null) {
                    lines.add(line);
                }
            } catch (IOException e) {
                lines.add("error: reading the console failed: " + e);
            }
            lines.add(END);
        }, "agent-console");
        reader.setDaemon(true);
        reader.start();
        command("FORMAT JSON");
        assertEquals(transcript(), "ok", next());
    }

    private void command(String line) throws IOException {
        transcript.append("> ").append(line).append('\n');
        stdin.write(line + "\n");
        stdin.flush();
    }

    private String next() throws InterruptedException {
        String line = lines.poll(120, TimeUnit.SECONDS);
        if (line == null || line.equals(END)) {
            throw new AssertionError("the agent's console ended or stalled\n" + transcript());
        }
        transcript.append(line).append('\n');
        return line;
    }

    /** Runs one SELECT (or SAMPLE) and collects its answer. */
    Answer select(String statement) throws Exception {
        command(statement);
        Answer answer = new Answer();
        while (true) {
            String line = next();
            if (line.startsWith("{")) {
                answer.rows.add(JsonRow.parse(line));
            } else if (line.matches("\\(\\d+ rows?\\)")) {
                answer.count = Integer.parseInt(line.replaceAll("\\D", ""));
                assertEquals(transcript(), answer.count, answer.rows.size());
                return answer;
            } else if (line.startsWith("error:")) {
                answer.error = line;
                return answer;
            }
        }
    }

    /** Waits up to a minute for a message-file record whose identifier is id. */
    String awaitMessage(String id) throws Exception {
        Path file = dir.resolve("kx3msg.log");
        long deadline = System.nanoTime() + TimeUnit.SECONDS.toNanos(60);
        while (System.nanoTime() < deadline) {
            if (Files.exists(file)) {
                for (String line : Files.readAllLines(file, StandardCharsets.UTF_8)) {
                    String[] fields = line.split("\\^", 4);
                    if (fields.length == 4 && fields[1].equals(id)) {
                        return line;
                    }
                }
            }
            Thread.sleep(200);
        }
        throw new AssertionError("no " + id + " record in " + file + ":\n"
                + (Files.exists(file) ? new String(Files.readAllBytes(file), StandardCharsets.UTF_8) : "(no file)"));
    }

    String transcript() {
        String stderr = "";
        try {
            stderr = new String(Files.readAllBytes(dir.resolve("agent.stderr")), StandardCharsets.UTF_8);
        } catch (IOException e) {
            // no error output
        }
        return transcript + (stderr.isEmpty() ? "" : "--- agent's standard error:\n" + stderr);
    }

    @Override
    public void close() throws Exception {
        try {
            command("QUIT");
            stdin.close();
        } catch (IOException e) {
            // the agent has gone already
        }
        if (!process.waitFor(60, TimeUnit.SECONDS)) {
            process.destroyForcibly();
            process.waitFor(10, TimeUnit.SECONDS);
            throw new AssertionError("the agent did not stop on QUIT\n" + transcript());
        }
        assertEquals("the agent's exit status\n" + transcript(), 0, process.exitValue());
    }
}
