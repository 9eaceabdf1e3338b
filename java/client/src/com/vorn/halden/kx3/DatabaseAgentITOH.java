package com.vorn.halden.kx3;

import java.sql.ResultSet;
import java.sql.SQLException;

/** Instance history of the product database, one row per recorded instance. */
public class DatabaseAgentITOH extends DatabaseTable {
    public DatabaseAgentITOH(String url, String login, String password) {
        super(url, login, password, Layouts.INSTANCE_HISTORY);
    }

    @Override
    protected String sql() {
        return "SELECT i.id, i.time, i.type, g.name, g.id, p.name, p.id, r.id, a.name,"
                + " ap.name, ap.id, u.name, u.id, t.name, t.id, c.name, i.root_id, i.response_ms"
                + " FROM instance_history i"
                + " JOIN relation_maps r ON r.id = i.relmap_id"
                + " JOIN policies p ON p.id = r.policy_id"
                + " JOIN policy_groups g ON g.id = p.group_id"
                + " JOIN category_types c ON c.id = g.category_id"
                + " JOIN agents a ON a.id = r.agent_id"
                + " JOIN transactions t ON t.id = r.transaction_id"
                + " JOIN applications ap ON ap.id = t.application_id"
                + " JOIN users u ON u.id = i.user_id"
                + " WHERE i.time > ?"
                + " ORDER BY i.time DESC, i.id DESC";
    }

    @Override
    protected Object[] row(ResultSet rs) throws SQLException {
        long id = rs.getLong(1);
        Object[] row = new Object[19];
        row[0] = Long.toString(id);
        row[1] = Timestamps.tremac(rs.getLong(2));
        for (int c = 2; c <= 15; c++) {
            row[c] = rs.getString(c + 1);
        }
        row[16] = (int) id;
        row[17] = Long.toString(rs.getLong(17));
        row[18] = rs.getInt(18);
        return row;
    }
}
