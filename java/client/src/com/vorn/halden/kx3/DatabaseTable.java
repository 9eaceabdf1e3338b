package com.vorn.halden.kx3;

import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;

/**
 * Base of the classes that read the product database over JDBC with the
 * settings of setupDBH: the newest history rows of the last
 * {@link #HISTORY_HOURS} hours, at most {@link #MAX_ROWS}, newest first.
 */
public abstract class DatabaseTable extends DataAccess {
    public static final int HISTORY_HOURS = 24;
    public static final int MAX_ROWS = 1000;

    private final Layout layout;

    protected DatabaseTable(String url, String login, String password, Layout layout) {
        super(url, login, password);
        this.layout = layout;
    }

    public Layout layout() {
        return layout;
    }

    /** The query; its one parameter is the window's start in epoch milliseconds. */
    protected abstract String sql();

    /** The result row of the current result-set row. */
    protected abstract Object[] row(ResultSet rs) throws SQLException;

    @Override
    protected ResultTable fetch() throws DataAccessException {
        DatabaseSettings settings = database();
        long since = now() - HISTORY_HOURS * 3_600_000L;
        try (Connection connection = settings.connect();
                PreparedStatement statement = connection.prepareStatement(sql())) {
            statement.setMaxRows(MAX_ROWS);
            statement.setLong(1, since);
            ResultTable table = new ResultTable(layout);
            try (ResultSet rs = statement.executeQuery()) {
                while (rs.next()) {
                    table.add(row(rs));
                }
            }
            return table;
        } catch (SQLException e) {
            throw new DataAccessException("query on " + settings.jdbcUrl() + " failed: "
                    + e.getMessage(), e);
        }
    }

    /** Average of a total over a count, rounded; -1 when there is no count. */
    static int average(long total, long count) {
        return count <= 0 ? -1 : (int) Math.round((double) total / count);
    }
}
