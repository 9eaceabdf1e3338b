package com.vorn.halden.kx3;

import java.time.Clock;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * What every data-access class shares: its construction with the management
 * server's URL and credentials, the set-up calls, the result table and its
 * element readers. A class adds only its own query ({@link #fetch()}).
 *
 * <p>Failures never leave a method as an exception: set-up calls and
 * {@link #makeRequest()} return non-zero, {@link #getNumberRows()} -1, and
 * the reason is kept in {@link #lastError()} and written to the agent's
 * message file (record KX31040W, through the log worker) once per class
 * while it repeats, so a failing sample every minute does not flood the file.
 */
public abstract class DataAccess {
    /** Message identifier of a failed request in the message file. */
    static final String FAILURE_MESSAGE_ID = "KX31040W";
    /** Message identifier of a result written by printData. */
    static final String DUMP_MESSAGE_ID = "KX31041I";
    private static final Map<String, String> LAST_LOGGED = new ConcurrentHashMap<>();
    private static volatile Clock clock = Clock.systemUTC();

    protected final String url;
    protected final String login;
    protected final String password;
    private String keyStoreFile = "";
    private String keyStorePassword = "";
    private HistorySettings history;
    private DatabaseSettings database;
    private final List<Object> filters = new ArrayList<>();
    private ResultTable result;
    private String lastError;

    protected DataAccess(String url, String login, String password) {
        this.url = url == null ? "" : url;
        this.login = login == null ? "" : login;
        this.password = password == null ? "" : password;
    }

    /**
     * Keeps the key store that HTTPS requests trust. It is opened only when
     * an HTTPS request is made, so an absent default key store does not stop
     * the classes that do not use HTTPS.
     */
    public int setupJKS(String file, String filePassword) {
        keyStoreFile = file == null ? "" : file;
        keyStorePassword = filePassword == null ? "" : filePassword;
        return 0;
    }

    /** History files, database settings, hours to display and summarization interval in minutes. */
    public int setupDB(String instanceFile, String aggregateFile, String dbType, String dbHost,
            String dbPort, String dbName, String dbUser, String dbPassword, int hours,
            int summarization) {
        // The database settings are kept but not checked here: the history
        // classes do not use them, and a database setting they never read
        // must not stop them.
        database = DatabaseSettings.of(dbType, dbHost, dbPort, dbName, dbUser, dbPassword);
        try {
            history = HistorySettings.of(instanceFile, aggregateFile, hours, summarization);
            return 0;
        } catch (DataAccessException e) {
            fail("setupDB: " + e.getMessage());
            return 1;
        }
    }

    /**
     * History files and database settings, for the classes that read the
     * product database; refused when the database type is not one we can
     * build a JDBC URL for.
     */
    public int setupDBH(String instanceFile, String aggregateFile, String dbType, String dbHost,
            String dbPort, String dbName, String dbUser, String dbPassword) {
        DatabaseSettings settings =
                DatabaseSettings.of(dbType, dbHost, dbPort, dbName, dbUser, dbPassword);
        try {
            settings.jdbcUrl();
        } catch (DataAccessException e) {
            fail("setupDBH: " + e.getMessage());
            return 1;
        }
        database = settings;
        return 0;
    }

    public void setFilters(String a) {
        keepFilters(a);
    }

    public void setFilters(String a, String b) {
        keepFilters(a, b);
    }

    public void setFilters(String a, String b, String c) {
        keepFilters(a, b, c);
    }

    public void setFilters(String a, String b, int c) {
        keepFilters(a, b, c);
    }

    public void setFilters(String a, int b) {
        keepFilters(a, b);
    }

    public void setFilters(String a, int b, int c) {
        keepFilters(a, b, c);
    }

    public void setFilters(String a, long b, long c) {
        keepFilters(a, b, c);
    }

    private void keepFilters(Object... values) {
        filters.clear();
        Collections.addAll(filters, values);
    }

    /** Runs the query; 0 when the result table is ready. */
    public final int makeRequest() {
        result = null;
        long start = System.nanoTime();
        boolean failed = true;
        try {
            result = fetch();
            failed = false;
            lastError = null;
            LAST_LOGGED.remove(getClass().getName());
            return 0;
        } catch (DataAccessException e) {
            fail(e.getMessage());
        } catch (RuntimeException | LinkageError e) {
            fail("unexpected " + e);
        } finally {
            RequestStatistics.record((System.nanoTime() - start) / 1e9, failed);
        }
        return 1;
    }

    /** The class's own query. */
    protected abstract ResultTable fetch() throws DataAccessException;

    /** The row count, -1 when there is no result. */
    public int getNumberRows() {
        return result == null ? -1 : result.size();
    }

    public int getElementInt(int row, int column) {
        return result == null ? 0 : result.getInt(row, column);
    }

    public String getElementString(int row, int column) {
        return result == null ? null : result.getString(row, column);
    }

    /**
     * The managed system name of a topology node: its non-empty parts (short
     * host name, application, application group, application instance)
     * joined with ":"; null when all are empty.
     */
    public String getManagedSystemName(String shortHost, String application, String group,
            String instance) {
        StringBuilder name = new StringBuilder();
        for (String part : new String[] {shortHost, application, group, instance}) {
            if (part != null && !part.trim().isEmpty()) {
                if (name.length() > 0) {
                    name.append(':');
                }
                name.append(part.trim());
            }
        }
        return name.length() == 0 ? null : name.toString();
    }

    /** Releases the result. */
    public int cleardataList() {
        result = null;
        return 0;
    }

    /**
     * Writes the result to the agent's message file (records KX31041I, one per
     * row after one of column names), for diagnosis by hand; the agent's
     * standard output belongs to its console. 1 when there is no result or no
     * log worker to write through.
     */
    public int printData() {
        String source = getClass().getSimpleName();
        if (result == null) {
            kx3LogWorker.report(DUMP_MESSAGE_ID, source, "no result");
            return 1;
        }
        boolean written = kx3LogWorker.report(DUMP_MESSAGE_ID, source, String.join("\t", result.layout().names()));
        for (Object[] row : result.rows()) {
            StringBuilder line = new StringBuilder();
            for (int i = 0; i < row.length; i++) {
                line.append(i == 0 ? "" : "\t").append(row[i]);
            }
            written &= kx3LogWorker.report(DUMP_MESSAGE_ID, source, line.toString());
        }
        return written ? 0 : 1;
    }

    /** For tests: the clock that fixes "now" for the time windows. */
    static void useClock(Clock c) {
        clock = c;
    }

    /** The current time, epoch milliseconds. */
    protected static long now() {
        return clock.millis();
    }

    /** Why the last set-up or request failed; null after a success. */
    public String lastError() {
        return lastError;
    }

    private void fail(String message) {
        lastError = getClass().getSimpleName() + ": " + message;
        String previous = LAST_LOGGED.put(getClass().getName(), lastError);
        if (!lastError.equals(previous)) {
            // The message file, not the JVM's standard error: the agent's
            // standard output and error belong to its console.
            kx3LogWorker.report(FAILURE_MESSAGE_ID, getClass().getSimpleName(), lastError);
        }
    }

    protected final List<Object> filters() {
        return Collections.unmodifiableList(filters);
    }

    protected final String keyStoreFile() {
        return keyStoreFile;
    }

    protected final String keyStorePassword() {
        return keyStorePassword;
    }

    /** The history settings from setupDB; an error when setupDB was not called. */
    protected final HistorySettings history() throws DataAccessException {
        if (history == null) {
            throw new DataAccessException("setupDB was not called");
        }
        return history;
    }

    /** The database settings from setupDB or setupDBH; an error when neither was called. */
    protected final DatabaseSettings database() throws DataAccessException {
        if (database == null) {
            throw new DataAccessException("setupDBH was not called");
        }
        return database;
    }
}
