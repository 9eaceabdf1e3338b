package com.vorn.halden.kx3;

import java.sql.ResultSet;
import java.sql.SQLException;

/** Aggregate history of the product database, one row per relation map, user and interval. */
public class DatabaseAgentOTOH extends DatabaseTable {
    public DatabaseAgentOTOH(String url, String login, String password) {
        super(url, login, password, Layouts.AGGREGATE_HISTORY);
    }

    @Override
    protected String sql() {
        return "SELECT h.id, h.start_time, h.span_seconds, h.total_ms, h.min_ms, h.max_ms,"
                + " h.total_count, h.violation_count, h.failure_count, h.abort_count,"
                + " g.name, g.id, p.name, p.id, r.id, a.name, ap.name, ap.id, u.name, u.id,"
                + " t.name, t.id, c.name, h.success_count"
                + " FROM aggregate_history h"
                + " JOIN relation_maps r ON r.id = h.relmap_id"
                + " JOIN policies p ON p.id = r.policy_id"
                + " JOIN policy_groups g ON g.id = p.group_id"
                + " JOIN category_types c ON c.id = g.category_id"
                + " JOIN agents a ON a.id = r.agent_id"
                + " JOIN transactions t ON t.id = r.transaction_id"
                + " JOIN applications ap ON ap.id = t.application_id"
                + " JOIN users u ON u.id = h.user_id"
                + " WHERE h.start_time > ?"
                + " ORDER BY h.start_time DESC, h.id DESC";
    }

    @Override
    protected Object[] row(ResultSet rs) throws SQLException {
        long id = rs.getLong(1);
        long count = rs.getLong(7);
        long success = rs.getLong(24);
        Object[] row = new Object[26];
        row[0] = Long.toString(id);
        row[1] = Timestamps.tremac(rs.getLong(2));
        row[2] = rs.getInt(3);
        row[3] = average(rs.getLong(4), count);
        row[4] = rs.getInt(5);
        row[5] = rs.getInt(6);
        row[6] = (int) count;
        row[7] = rs.getInt(8);
        row[8] = rs.getInt(9);
        row[9] = rs.getInt(10);
        for (int c = 10; c <= 21; c++) {
            row[c] = rs.getString(c + 1);
        }
        row[22] = (int) id;
        row[23] = count <= 0 ? -1 : (int) (success * 100 / count);
        row[24] = rs.getString(23);
        row[25] = (int) success;
        return row;
    }
}
