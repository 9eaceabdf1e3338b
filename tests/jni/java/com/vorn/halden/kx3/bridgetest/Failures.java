package com.vorn.halden.kx3.bridgetest;

/** Data-access classes that fail in one step each. */
public final class Failures {
    private Failures() {
    }

    public static class ThrowingConstructor extends ProbeTable {
        public ThrowingConstructor(String url, String login, String password) {
            super(url, login, password);
            throw new IllegalStateException("constructor refuses");
        }

        @Override
        public int makeRequest() {
            return 0;
        }
    }

    public static class RefusingKeyStore extends ProbeTable {
        public RefusingKeyStore(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int setupJKS(String keyStoreFile, String keyStorePassword) {
            return 3;
        }

        @Override
        public int makeRequest() {
            return 0;
        }
    }

    public static class FailingRequest extends ProbeTable {
        public FailingRequest(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int makeRequest() {
            return 2;
        }
    }

    public static class ThrowingRequest extends ProbeTable {
        public ThrowingRequest(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int makeRequest() {
            throw new IllegalStateException("request refuses");
        }
    }

    public static class EmptyResult extends ProbeTable {
        public EmptyResult(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int makeRequest() {
            rows.clear();
            return 0;
        }
    }

    public static class BrokenCount extends ProbeTable {
        public BrokenCount(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int makeRequest() {
            return 0;
        }

        @Override
        public int getNumberRows() {
            return -1;
        }
    }

    /** Has no getElementString, so a request cannot be set up. */
    public static class NoStringReader {
        public NoStringReader(String url, String login, String password) {
        }

        public int setupJKS(String keyStoreFile, String keyStorePassword) {
            return 0;
        }

        public int getElementInt(int row, int column) {
            return 0;
        }
    }

    public static class ThrowingKeyStore extends ProbeTable {
        public ThrowingKeyStore(String url, String login, String password) {
            super(url, login, password);
        }

        @Override
        public int setupJKS(String keyStoreFile, String keyStorePassword) {
            throw new IllegalStateException("setupJKS refuses");
        }

        @Override
        public int makeRequest() {
            return 0;
        }
    }

    /**
     * Every request method after set-up throws; of setFilters only the
     * one-string overload exists, so the others cannot be found.
     */
    public static class ThrowingCalls extends ProbeTable {
        public ThrowingCalls(String url, String login, String password) {
            super(url, login, password);
        }

        public void setFilters(String a) {
            throw new IllegalStateException("setFilters refuses");
        }

        public int setupDB(String instanceFile, String aggregateFile, String dbType, String dbHost, String dbPort,
                String dbName, String dbUser, String dbPassword, int hoursDisplay, int summarizationInterval) {
            throw new IllegalStateException("setupDB refuses");
        }

        public int setupDBH(String instanceFile, String aggregateFile, String dbType, String dbHost, String dbPort,
                String dbName, String dbUser, String dbPassword) {
            throw new IllegalStateException("setupDBH refuses");
        }

        @Override
        public int makeRequest() {
            throw new IllegalStateException("makeRequest refuses");
        }

        @Override
        public int getNumberRows() {
            throw new IllegalStateException("getNumberRows refuses");
        }

        @Override
        public int cleardataList() {
            throw new IllegalStateException("cleardataList refuses");
        }

        @Override
        public int printData() {
            throw new IllegalStateException("printData refuses");
        }

        public String getManagedSystemName(String a, String b, String c, String d) {
            throw new IllegalStateException("getManagedSystemName refuses");
        }
    }
}
