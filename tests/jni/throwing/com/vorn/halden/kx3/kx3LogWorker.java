package com.vorn.halden.kx3;

/**
 * A log worker whose start throws, as one that cannot make its thread would:
 * the archive it is packed in stands for kx3msg.jar in a class path of the
 * start-up tests' own.
 */
public class kx3LogWorker {
    public static synchronized Object getInstance(String msgFileName, String url, String login, String password,
            String keyStoreFile, String keyStorePassword, int expiryDays, int maxMessages) {
        throw new IllegalStateException("log worker cannot start");
    }
}
