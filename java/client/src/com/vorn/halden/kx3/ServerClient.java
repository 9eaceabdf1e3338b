package com.vorn.halden.kx3;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLEncoder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.util.Base64;
import java.util.Map;
import javax.net.ssl.HttpsURLConnection;
import javax.net.ssl.SSLContext;
import javax.net.ssl.TrustManagerFactory;

/**
 * One GET request to the management server: HTTP, or HTTPS trusting the
 * certificates of the agent's key store, with the login and password as
 * HTTP Basic authentication, answered in the {@link WireFormat}.
 */
final class ServerClient {
    static final int CONNECT_TIMEOUT_MS = 5_000;
    static final int READ_TIMEOUT_MS = 15_000;
    /**
     * Seconds one whole request may take (fractions allowed), the answer's
     * last byte included; 30 when unset or invalid.
     */
    static final String DEADLINE_PROPERTY = "kx3.client.deadline.seconds";
    static final long DEFAULT_DEADLINE_MS = 30_000;
    /** Answers larger than this are refused rather than held in memory. */
    static final int MAX_ANSWER_BYTES = 32 << 20;

    private ServerClient() {
    }

    static ResultTable get(String baseUrl, String resource, Map<String, String> query,
            String login, String password, String keyStoreFile, String keyStorePassword,
            Layout layout) throws DataAccessException {
        URL url = url(baseUrl, resource, query);
        HttpURLConnection connection;
        try {
            connection = (HttpURLConnection) url.openConnection();
        } catch (IOException | ClassCastException e) {
            throw new DataAccessException("cannot open " + url + ": " + e.getMessage(), e);
        }
        long deadlineMillis = deadlineMillis();
        RequestDeadline deadline = RequestDeadline.start(connection, deadlineMillis);
        try {
            if (connection instanceof HttpsURLConnection) {
                ((HttpsURLConnection) connection).setSSLSocketFactory(
                        sslContext(keyStoreFile, keyStorePassword).getSocketFactory());
            }
            connection.setConnectTimeout(CONNECT_TIMEOUT_MS);
            connection.setReadTimeout(READ_TIMEOUT_MS);
            connection.setUseCaches(false);
            connection.setInstanceFollowRedirects(false);
            if (!login.isEmpty()) {
                String credentials = Base64.getEncoder().encodeToString(
                        (login + ":" + password).getBytes(StandardCharsets.UTF_8));
                connection.setRequestProperty("Authorization", "Basic " + credentials);
            }
            int code = connection.getResponseCode();
            if (code == HttpURLConnection.HTTP_UNAUTHORIZED) {
                throw new DataAccessException("management server at " + baseUrl
                        + " refused the login \"" + login + "\" (HTTP 401)");
            }
            if (code != HttpURLConnection.HTTP_OK) {
                throw new DataAccessException("management server answered " + url + " with HTTP "
                        + code + ": " + firstLine(body(connection.getErrorStream())));
            }
            return WireFormat.read(body(connection.getInputStream()), layout);
        } catch (IOException e) {
            throw new DataAccessException("request " + url + " failed: "
                    + (deadline.expired() ? RequestDeadline.describe(deadlineMillis) : e.toString()), e);
        } finally {
            deadline.close();
            connection.disconnect();
        }
    }

    private static long deadlineMillis() {
        String value = System.getProperty(DEADLINE_PROPERTY);
        if (value != null) {
            try {
                double seconds = Double.parseDouble(value.trim());
                if (seconds > 0 && seconds <= 24 * 3600) {
                    return Math.max(1L, Math.round(seconds * 1000));
                }
            } catch (NumberFormatException e) {
                // the default below
            }
        }
        return DEFAULT_DEADLINE_MS;
    }

    static URL url(String baseUrl, String resource, Map<String, String> query)
            throws DataAccessException {
        if (baseUrl.isEmpty()) {
            throw new DataAccessException("no management server URL given");
        }
        StringBuilder text = new StringBuilder(baseUrl);
        if (!baseUrl.endsWith("/")) {
            text.append('/');
        }
        text.append(resource);
        char separator = '?';
        for (Map.Entry<String, String> e : query.entrySet()) {
            text.append(separator).append(e.getKey()).append('=')
                    .append(URLEncoder.encode(e.getValue(), StandardCharsets.UTF_8));
            separator = '&';
        }
        try {
            URL url = new URL(text.toString());
            String scheme = url.getProtocol();
            if (!scheme.equals("http") && !scheme.equals("https")) {
                throw new DataAccessException("management server URL " + baseUrl
                        + " is neither http nor https");
            }
            return url;
        } catch (MalformedURLException e) {
            throw new DataAccessException("management server URL " + baseUrl + " is malformed: "
                    + e.getMessage(), e);
        }
    }

    private static SSLContext sslContext(String file, String password) throws DataAccessException {
        if (file.isEmpty()) {
            throw new DataAccessException("an https URL needs a key store (KX3_KEYSTORE_FILE)");
        }
        Path path = Paths.get(file);
        if (!Files.isRegularFile(path)) {
            throw new DataAccessException("key store " + path.toAbsolutePath() + " does not exist");
        }
        try {
            KeyStore store = KeyStore.getInstance(path.toFile(), password.toCharArray());
            TrustManagerFactory trust =
                    TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
            trust.init(store);
            SSLContext context = SSLContext.getInstance("TLS");
            context.init(null, trust.getTrustManagers(), null);
            return context;
        } catch (IOException | GeneralSecurityException | IllegalArgumentException e) {
            throw new DataAccessException("cannot use key store " + path.toAbsolutePath() + ": "
                    + e.getMessage(), e);
        }
    }

    private static String body(InputStream in) throws IOException, DataAccessException {
        if (in == null) {
            return "";
        }
        try (InputStream stream = in) {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[8192];
            int n;
            while ((n = stream.read(buffer)) > 0) {
                out.write(buffer, 0, n);
                if (out.size() > MAX_ANSWER_BYTES) {
                    throw new DataAccessException("answer larger than " + MAX_ANSWER_BYTES + " bytes");
                }
            }
            return out.toString(StandardCharsets.UTF_8);
        }
    }

    private static String firstLine(String text) {
        int end = text.indexOf('\n');
        String line = (end < 0 ? text : text.substring(0, end)).trim();
        return line.length() > 200 ? line.substring(0, 200) + "..." : line;
    }
}
