package com.vorn.halden.kx3;

import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.MalformedURLException;
import java.net.URL;
import java.net.URLConnection;
import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.security.GeneralSecurityException;
import java.security.KeyStore;
import java.util.Base64;
import javax.net.ssl.HttpsURLConnection;
import javax.net.ssl.KeyManagerFactory;
import javax.net.ssl.SSLContext;
import javax.net.ssl.TrustManagerFactory;

/**
 * Checks the link to the management server with one HTTP GET, logging in
 * with HTTP Basic authentication and, for an https URL with a key store,
 * presenting and trusting the certificates of that key store.
 *
 * <p>The timeout bounds the whole check, not each read: a server that sends
 * its answer a byte at a time would otherwise keep a check going for ever.
 * At the deadline the connection is closed from a timer thread, which ends
 * whatever read the check is blocked in.
 */
final class LinkChecker {
    static final String LINK_UP = "KX31036I";
    static final String LINK_DOWN = "KX31037W";
    static final String LOGIN_REFUSED = "KX31038E";
    static final String CANNOT_CHECK = "KX31039E";

    /** The outcome of one check: the message identifier names the link's state. */
    static final class Result {
        final String messageId;
        final String text;

        Result(String messageId, String text) {
            this.messageId = messageId;
            this.text = text;
        }
    }

    private final String url;
    private final String login;
    private final String password;
    private final String keyStoreFile;
    private final String keyStorePassword;
    private final int timeoutMillis;
    private SSLContext sslContext;

    LinkChecker(String url, String login, String password, String keyStoreFile, String keyStorePassword,
            int timeoutMillis) {
        this.url = url == null ? "" : url;
        this.login = login == null ? "" : login;
        this.password = password == null ? "" : password;
        this.keyStoreFile = keyStoreFile == null ? "" : keyStoreFile;
        this.keyStorePassword = keyStorePassword == null ? "" : keyStorePassword;
        this.timeoutMillis = timeoutMillis;
    }

    /**
     * One check; never throws. A runtime exception (a port out of range, a
     * broken URL handler) means the link cannot be checked, with the reason.
     */
    Result check() {
        try {
            return checkOnce();
        } catch (RuntimeException e) {
            return new Result(CANNOT_CHECK, kx3Resource.format(CANNOT_CHECK, url, e.toString()));
        }
    }

    private Result checkOnce() {
        URLConnection connection;
        try {
            connection = new URL(url).openConnection();
        } catch (MalformedURLException e) {
            return new Result(CANNOT_CHECK, kx3Resource.format(CANNOT_CHECK, url, "invalid URL: " + e.getMessage()));
        } catch (IOException e) {
            return new Result(CANNOT_CHECK, kx3Resource.format(CANNOT_CHECK, url, e.toString()));
        }
        if (!(connection instanceof HttpURLConnection)) {
            return new Result(CANNOT_CHECK, kx3Resource.format(CANNOT_CHECK, url, "not an HTTP or HTTPS URL"));
        }
        HttpURLConnection http = (HttpURLConnection) connection;
        if (http instanceof HttpsURLConnection && !keyStoreFile.isEmpty()) {
            try {
                ((HttpsURLConnection) http).setSSLSocketFactory(sslContext().getSocketFactory());
            } catch (IOException | GeneralSecurityException e) {
                return new Result(CANNOT_CHECK,
                        kx3Resource.format(CANNOT_CHECK, url, e instanceof RegularFile.NotRegularFileException
                                ? e.getMessage() : "key store " + keyStoreFile + ": " + e));
            }
        }
        long start = System.nanoTime();
        RequestDeadline deadline = RequestDeadline.start(http, timeoutMillis);
        int status;
        try {
            http.setRequestMethod("GET");
            http.setConnectTimeout(timeoutMillis);
            http.setReadTimeout(timeoutMillis);
            http.setUseCaches(false);
            http.setInstanceFollowRedirects(false);
            if (!login.isEmpty()) {
                String credentials = login + ":" + password;
                http.setRequestProperty("Authorization",
                        "Basic " + Base64.getEncoder().encodeToString(credentials.getBytes(StandardCharsets.UTF_8)));
            }
            status = http.getResponseCode();
            drain(http, status);
        } catch (IOException e) {
            RequestStatistics.record(seconds(start), true);
            String reason = deadline.expired() ? RequestDeadline.describe(timeoutMillis) : e.toString();
            return new Result(LINK_DOWN, kx3Resource.format(LINK_DOWN, url, reason));
        } finally {
            deadline.close();
            http.disconnect();
        }
        if (deadline.expired()) {
            // The answer was complete just as the deadline closed the connection.
            RequestStatistics.record(seconds(start), true);
            return new Result(LINK_DOWN, kx3Resource.format(LINK_DOWN, url, RequestDeadline.describe(timeoutMillis)));
        }
        boolean up = status >= 200 && status < 400;
        RequestStatistics.record(seconds(start), !up);
        if (up) {
            return new Result(LINK_UP, kx3Resource.format(LINK_UP, url, Integer.toString(status)));
        }
        if (status == HttpURLConnection.HTTP_UNAUTHORIZED || status == HttpURLConnection.HTTP_FORBIDDEN) {
            return new Result(LOGIN_REFUSED, kx3Resource.format(LOGIN_REFUSED, url, login, Integer.toString(status)));
        }
        return new Result(LINK_DOWN, kx3Resource.format(LINK_DOWN, url, "HTTP status " + status));
    }

    private static double seconds(long startNanos) {
        return (System.nanoTime() - startNanos) / 1e9;
    }

    /** Reads the answer to its end so the connection can be reused. */
    private static void drain(HttpURLConnection http, int status) throws IOException {
        InputStream body = status >= 400 ? http.getErrorStream() : http.getInputStream();
        if (body == null) {
            return;
        }
        try (InputStream in = body) {
            byte[] buffer = new byte[4096];
            while (in.read(buffer) >= 0) {
                // discard
            }
        }
    }

    private SSLContext sslContext() throws IOException, GeneralSecurityException {
        if (sslContext == null) {
            char[] secret = keyStorePassword.toCharArray();
            KeyStore store = KeyStore.getInstance(KeyStore.getDefaultType());
            try (InputStream in = RegularFile.open(Paths.get(keyStoreFile), "key store")) {
                store.load(in, secret);
            }
            KeyManagerFactory keys = KeyManagerFactory.getInstance(KeyManagerFactory.getDefaultAlgorithm());
            keys.init(store, secret);
            TrustManagerFactory trust = TrustManagerFactory.getInstance(TrustManagerFactory.getDefaultAlgorithm());
            trust.init(store);
            SSLContext context = SSLContext.getInstance("TLS");
            context.init(keys.getKeyManagers(), trust.getTrustManagers(), null);
            sslContext = context;
        }
        return sslContext;
    }
}
