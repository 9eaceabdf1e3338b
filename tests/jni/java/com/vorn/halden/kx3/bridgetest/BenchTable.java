package com.vorn.halden.kx3.bridgetest;

/** A fixed table for the cell readers' benchmark: 20 to 60-character ASCII strings and integers. */
public class BenchTable {
    public static final int ROWS = 100;
    public static final int COLUMNS = 8;
    private final String[][] text = new String[ROWS][COLUMNS];
    private final int[][] numbers = new int[ROWS][COLUMNS];

    public BenchTable(String url, String login, String password) {
        StringBuilder pattern = new StringBuilder();
        for (int i = 0; i < 60; i++) {
            pattern.append((char) ('a' + i % 26));
        }
        for (int row = 0; row < ROWS; row++) {
            for (int column = 0; column < COLUMNS; column++) {
                int length = 20 + (row * COLUMNS + column) % 41;
                text[row][column] = pattern.substring(0, length);
                numbers[row][column] = row * 1000 + column;
            }
        }
    }

    public int setupJKS(String keyStoreFile, String keyStorePassword) {
        return 0;
    }

    public int makeRequest() {
        return 0;
    }

    public int getNumberRows() {
        return ROWS;
    }

    public String getElementString(int row, int column) {
        return text[row][column];
    }

    public int getElementInt(int row, int column) {
        return numbers[row][column];
    }

    public int cleardataList() {
        return 0;
    }
}
