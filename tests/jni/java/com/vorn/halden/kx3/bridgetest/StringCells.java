package com.vorn.halden.kx3.bridgetest;

/**
 * One row of strings for the fixed-width copy: ASCII, null, characters of two
 * and three bytes, a supplementary character and U+0000 (modified UTF-8 gives
 * them as C3 A9, E2 82 AC, ED A0 BD ED B8 80 and C0 80) and a text too long
 * for the copy's stack buffer. Reading column 99
 * throws, as does getElementInt on a text cell.
 */
public class StringCells extends ProbeTable {
    static final String[] CELLS = {
        "abcdefghij", null, "", "a\u00e9b", "\u20ac\u20ac", "x\ud83d\ude00y", "a\u0000b", "42", "-7",
        "z".repeat(1400) + "\u20ac",
    };

    public StringCells(String url, String login, String password) {
        super(url, login, password);
    }

    @Override
    public int makeRequest() {
        rows.clear();
        addRow(CELLS.clone());
        return 0;
    }

    @Override
    public String getElementString(int row, int column) {
        if (column == 99) {
            throw new IndexOutOfBoundsException("no column 99");
        }
        return super.getElementString(row, column);
    }
}
