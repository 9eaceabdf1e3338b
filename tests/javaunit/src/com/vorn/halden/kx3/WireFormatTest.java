package com.vorn.halden.kx3;

import static org.junit.Assert.assertArrayEquals;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import org.junit.Test;

/** The management server's answer format: cells survive the trip, and a damaged answer is refused. */
public class WireFormatTest {
    private static final Layout LAYOUT = Layout.of("Sample", "KEY", "NAME", "COUNT:i");

    @Test
    public void awkwardCellsComeBackUnchanged() throws Exception {
        Object[][] rows = {
            {"k1", "tab\there", 1},
            {"k2", "line\nbreak\r\n", -7},
            {"k3", "back\\slash \\N \\t", Integer.MAX_VALUE},
            {"k4", null, 0},
            {"k5", "", Integer.MIN_VALUE},
            {"k6", "Zürich ✓ 東京", 42},
        };
        ResultTable table = new ResultTable(LAYOUT);
        for (Object[] row : rows) {
            table.add(row);
        }
        ResultTable back = WireFormat.read(WireFormat.write(table), LAYOUT);
        assertEquals(rows.length, back.size());
        for (int i = 0; i < rows.length; i++) {
            assertArrayEquals(rows[i], back.rows().get(i));
        }
    }

    @Test
    public void damagedAnswersAreRefusedWithTheReason() {
        String[][] cases = {
            {"", "no header"},
            {"KEY\tNAME\tCOUNT\n", "no header"},
            {"#KEY\tNAME\n", "expected [KEY, NAME, COUNT]"},
            {"#KEY\tNAME\tCOUNT\nk\tn\t1", "cut short"},
            {"#KEY\tNAME\tCOUNT\nk\tn\n", "line 2 has 2 cells"},
            {"#KEY\tNAME\tCOUNT\nk\tn\tmany\n", "\"many\" is not an integer"},
            {"#KEY\tNAME\tCOUNT\nk\tn\\q\t1\n", "unknown escape"},
            {"#KEY\tNAME\tCOUNT\nk\tn\\\n", "lone backslash"},
        };
        for (String[] c : cases) {
            try {
                WireFormat.read(c[0], LAYOUT);
                fail("accepted: " + c[0]);
            } catch (DataAccessException e) {
                assertTrue(c[0] + ": " + e.getMessage(), e.getMessage().contains(c[1]));
            }
        }
    }
}
