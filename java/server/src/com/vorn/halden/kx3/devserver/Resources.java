package com.vorn.halden.kx3.devserver;

import com.vorn.halden.kx3.Layouts;
import com.vorn.halden.kx3.ResultTable;
import com.vorn.halden.kx3.Timestamps;
import com.vorn.halden.kx3.devserver.ProductModel.Agent;
import com.vorn.halden.kx3.devserver.ProductModel.Group;
import com.vorn.halden.kx3.devserver.ProductModel.Policy;
import com.vorn.halden.kx3.devserver.ProductModel.Relation;
import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.util.ArrayList;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * The answers of the server's resources, built from the product database.
 * Each method fills the layout of the data-access class that asks for it.
 */
final class Resources {
    static final String[] NAMES = {"groups", "policies", "agents", "transactions", "aggregates",
        "topology/aggregate", "instances", "topology/instance", "categorytypes", "details"};

    private final Connection db;
    private final Map<String, String> query;
    private final long now;
    private final int defaultHours;

    Resources(Connection db, Map<String, String> query, long now, int defaultHours) {
        this.db = db;
        this.query = query;
        this.now = now;
        this.defaultHours = defaultHours;
    }

    ResultTable answer(String resource, ServerInfo info)
            throws BadRequestException, SQLException {
        switch (resource) {
            case "groups":
                return groups();
            case "policies":
                return policies();
            case "agents":
                return agents();
            case "transactions":
                return transactions();
            case "aggregates":
                return aggregates();
            case "topology/aggregate":
                return aggregateTopology();
            case "instances":
                return instances();
            case "topology/instance":
                return instanceTopology();
            case "categorytypes":
                return categoryTypes();
            case "details":
                return details(info);
            default:
                throw new BadRequestException(404, "unknown resource \"" + resource
                        + "\"; known: " + String.join(", ", NAMES));
        }
    }

    private String required(String name) throws BadRequestException {
        String value = query.get(name);
        if (value == null || value.isEmpty()) {
            throw new BadRequestException(400, "missing parameter \"" + name + "\"");
        }
        return value;
    }

    private String optional(String name) {
        String value = query.get(name);
        return value == null || value.isEmpty() ? null : value;
    }

    /** The window of the hours parameter; 0 or absent means the server's own window. */
    private long since() throws BadRequestException {
        String text = optional("hours");
        int hours = defaultHours;
        if (text != null) {
            try {
                hours = Integer.parseInt(text);
            } catch (NumberFormatException e) {
                throw new BadRequestException(400, "parameter \"hours\": \"" + text
                        + "\" is not a whole number");
            }
            if (hours < 0) {
                throw new BadRequestException(400, "parameter \"hours\" is negative: " + hours);
            }
            if (hours == 0) {
                hours = defaultHours;
            }
        }
        return now - hours * 3_600_000L;
    }

    private ProductModel model(long since) throws SQLException {
        return ProductModel.load(db, since);
    }

    private long defaultSince() {
        return now - defaultHours * 3_600_000L;
    }

    private static String minute(long epochMillis) {
        return epochMillis <= 0 ? "" : Timestamps.minute(epochMillis);
    }

    private static String threshold(Policy p) {
        return p.thresholdMs + " ms";
    }

    private static int percent(long part, long whole) {
        return whole <= 0 ? 0 : (int) Math.round(part * 100.0 / whole);
    }

    private static Set<Agent> agentsOf(Iterable<Relation> relations) {
        Set<Agent> agents = new LinkedHashSet<>();
        for (Relation r : relations) {
            agents.add(r.agent);
        }
        return agents;
    }

    private static int online(Set<Agent> agents) {
        int n = 0;
        for (Agent a : agents) {
            n += a.online ? 1 : 0;
        }
        return n;
    }

    private ResultTable groups() throws SQLException {
        String only = optional("group");
        ProductModel m = model(defaultSince());
        ResultTable t = new ResultTable(Layouts.DB_LEVEL_ONE);
        for (Group g : m.groups.values()) {
            if (only != null && !only.equals(g.id)) {
                continue;
            }
            List<Relation> relations = new ArrayList<>();
            int violating = 0;
            for (Policy p : g.policies) {
                relations.addAll(p.relations);
                if (ProductModel.sum(p.relations).violations > 0) {
                    violating++;
                }
            }
            Figures f = ProductModel.sum(relations);
            Set<Agent> agents = agentsOf(relations);
            int on = online(agents);
            t.add(new Object[] {g.id, g.name, g.id, f.statusText(), f.status(),
                minute(f.lastUpload), minute(f.lastViolation), percent(on, agents.size()),
                f.known(f.availabilityIntervals), f.availabilityViolations(),
                f.performanceViolations(), f.known(f.violationIntervals), f.totalCount(),
                f.known(violating), g.policies.size(), defaultHours, on, agents.size(), g.category,
                f.availabilityText(), f.availability(),
                f.hasData() ? percent(violating, g.policies.size()) : -1, f.percentAvailable(),
                f.percentOverThreshold(), g.categoryId});
        }
        return t;
    }

    private ResultTable policies() throws BadRequestException, SQLException {
        String groupId = required("group");
        String only = optional("policy");
        ProductModel m = model(defaultSince());
        ResultTable t = new ResultTable(Layouts.DB_LEVEL_TWO);
        Group g = m.groups.get(groupId);
        if (g == null) {
            return t;
        }
        for (Policy p : g.policies) {
            if (only != null && !only.equals(p.id)) {
                continue;
            }
            Figures f = ProductModel.sum(p.relations);
            Set<Agent> agents = agentsOf(p.relations);
            int on = online(agents);
            t.add(new Object[] {p.id, p.id, p.name, f.status(), f.statusText(), p.type,
                p.agentGroup, minute(f.lastViolation), threshold(p), minute(f.lastUpload),
                agents.size(), percent(on, agents.size()), f.average(), f.max(), f.min(),
                f.known(f.violationIntervals), f.known(f.availabilityIntervals), f.totalCount(),
                f.performanceViolations(), f.availabilityViolations(), (int) f.longestSpanSeconds,
                defaultHours, on, f.availabilityText(), f.availability(), f.percentAvailable(),
                f.percentOverThreshold()});
        }
        return t;
    }

    private ResultTable agents() throws BadRequestException, SQLException {
        String policyId = required("policy");
        String only = optional("agent");
        ProductModel m = model(defaultSince());
        ResultTable t = new ResultTable(Layouts.DB_LEVEL_THREE);
        Policy p = m.policies.get(policyId);
        if (p == null) {
            return t;
        }
        for (Relation r : p.relations) {
            if (only != null && !only.equals(r.agent.id)) {
                continue;
            }
            Figures f = r.figures;
            t.add(new Object[] {r.id, p.id, r.id, r.agent.id, p.name, f.status(), f.statusText(),
                p.type, r.agent.name, agentState(r.agent), agentText(r.agent),
                minute(f.lastViolation), threshold(p), minute(f.lastUpload), f.average(), f.max(),
                f.min(), f.known(f.violationIntervals), f.known(f.availabilityIntervals),
                f.totalCount(), f.performanceViolations(), f.availabilityViolations(),
                (int) f.longestSpanSeconds, defaultHours, f.availabilityText(), f.availability(),
                f.percentAvailable(), f.percentOverThreshold()});
        }
        return t;
    }

    private static String agentState(Agent a) {
        return a.online ? "ONLINE" : "OFFLINE";
    }

    private static String agentText(Agent a) {
        return a.online ? "Agent online" : "Agent offline";
    }

    private ResultTable transactions() throws BadRequestException, SQLException {
        String policyId = required("policy");
        String agentId = required("agent");
        String only = optional("relmap");
        ProductModel m = model(defaultSince());
        ResultTable t = new ResultTable(Layouts.DB_LEVEL_FOUR);
        Policy p = m.policies.get(policyId);
        if (p == null) {
            return t;
        }
        for (Relation r : p.relations) {
            if (!r.agent.id.equals(agentId) || (only != null && !only.equals(r.id))) {
                continue;
            }
            Figures f = r.figures;
            t.add(new Object[] {r.id, (int) f.longestSpanSeconds, defaultHours, f.average(),
                f.max(), f.min(), f.totalCount(), f.performanceViolations(),
                f.percentOverThreshold(), f.availabilityViolations(), f.percentAvailable(),
                (int) f.success, (int) f.failed, (int) f.aborted, r.id, r.applicationId,
                r.agent.name, r.agent.name, r.applicationName, r.applicationProperties,
                r.transactionName, r.transactionProperties, r.transactionId, p.name, f.status(),
                f.statusText(), f.availabilityText(), f.availability(), agentState(r.agent),
                agentText(r.agent), minute(f.lastViolation), threshold(p), r.transactionNumber});
        }
        return t;
    }

    private ResultTable aggregates() throws BadRequestException, SQLException {
        String relmap = required("relmap");
        long since = since();
        ResultTable t = new ResultTable(Layouts.AGGREGATES_OVER_TIME);
        try (PreparedStatement s = db.prepareStatement("SELECT start_time, MAX(span_seconds),"
                + " SUM(total_ms), SUM(total_count), MIN(CASE WHEN min_ms >= 0 THEN min_ms END),"
                + " MAX(max_ms), SUM(violation_count), SUM(failure_count), SUM(abort_count)"
                + " FROM aggregate_history WHERE relmap_id = ? AND start_time > ?"
                + " GROUP BY start_time ORDER BY start_time")) {
            s.setString(1, relmap);
            s.setLong(2, since);
            try (ResultSet rs = s.executeQuery()) {
                while (rs.next()) {
                    long count = rs.getLong(4);
                    long min = rs.getLong(5);
                    if (rs.wasNull()) {
                        min = -1;
                    }
                    String start = Timestamps.tremac(rs.getLong(1));
                    t.add(new Object[] {start, start, rs.getInt(2),
                        count <= 0 ? -1 : (int) Math.round((double) rs.getLong(3) / count),
                        (int) min, rs.getInt(6), (int) count, rs.getInt(7), rs.getInt(8),
                        rs.getInt(9)});
                }
            }
        }
        return t;
    }

    private ResultTable aggregateTopology() throws BadRequestException, SQLException {
        String relmap = required("relmap");
        ProductModel m = model(since());
        ResultTable t = new ResultTable(Layouts.APP_AGGREGATE_TOPOLOGY);
        Relation r = m.relations.get(relmap);
        if (r == null) {
            return t;
        }
        Figures f = r.figures;
        String stamp = Timestamps.tremac(now);
        try (PreparedStatement s = db.prepareStatement("SELECT row_id, parent_row_id, node_type,"
                + " long_host, short_host, app_name, app_group, app_instance, time_share"
                + " FROM topology_nodes WHERE relmap_id = ? ORDER BY row_id")) {
            s.setString(1, relmap);
            try (ResultSet rs = s.executeQuery()) {
                while (rs.next()) {
                    int share = rs.getInt(9);
                    int rowId = rs.getInt(1);
                    long parent = rs.getLong(2);
                    String parentText = rs.wasNull() ? null : Long.toString(parent);
                    int average = f.average();
                    t.add(new Object[] {relmap + "/" + rowId, f.status(), f.statusText(),
                        rs.getString(4), rs.getString(5), rs.getString(3), rs.getString(6),
                        rs.getString(7), rs.getString(8), rowId,
                        (int) Math.min(Integer.MAX_VALUE, f.totalMs * share / 100),
                        average < 0 ? -1 : average * share / 100, average, (int) f.success,
                        (int) f.failed, (int) f.aborted, parentText,
                        f.known(f.violationIntervals),
                        f.known(f.intervals - f.violationIntervals),
                        r.policy.thresholdMs * share / 100, stamp});
                }
            }
        }
        return t;
    }

    private ResultTable instances() throws BadRequestException, SQLException {
        String relmap = required("relmap");
        long since = since();
        ResultTable t = new ResultTable(Layouts.INSTANCES_OVER_TIME);
        try (PreparedStatement s = db.prepareStatement("SELECT i.id, i.time, i.outcome,"
                + " i.response_ms, p.threshold_ms FROM instance_history i"
                + " JOIN relation_maps r ON r.id = i.relmap_id"
                + " JOIN policies p ON p.id = r.policy_id"
                + " WHERE i.relmap_id = ? AND i.id = i.root_id AND i.time > ?"
                + " ORDER BY i.time, i.id")) {
            s.setString(1, relmap);
            s.setLong(2, since);
            try (ResultSet rs = s.executeQuery()) {
                while (rs.next()) {
                    long id = rs.getLong(1);
                    int response = rs.getInt(4);
                    t.add(new Object[] {Long.toString(id), (int) id,
                        Timestamps.tremac(rs.getLong(2)), Long.toString(id),
                        outcome(rs.getString(3)), response, response > rs.getInt(5) ? 1 : 0});
                }
            }
        }
        return t;
    }

    private static String outcome(String code) {
        switch (code == null ? "" : code) {
            case "S":
                return "SUCCESS";
            case "F":
                return "FAILURE";
            case "A":
                return "ABORT";
            default:
                return "UNKNOWN";
        }
    }

    private ResultTable instanceTopology() throws BadRequestException, SQLException {
        String relmap = required("relmap");
        String rootText = required("root");
        long root;
        try {
            root = Long.parseLong(rootText);
        } catch (NumberFormatException e) {
            throw new BadRequestException(400, "parameter \"root\": \"" + rootText
                    + "\" is not an instance id");
        }
        ResultTable t = new ResultTable(Layouts.APP_INSTANCE_TOPOLOGY);
        try (PreparedStatement s = db.prepareStatement("SELECT i.id, i.outcome, i.response_ms,"
                + " n.row_id, n.long_host, n.short_host, n.app_name, n.app_group, n.app_instance,"
                + " n.time_share, p.threshold_ms, parent.row_id, rootinst.response_ms"
                + " FROM instance_history i"
                + " JOIN topology_nodes n ON n.relmap_id = i.relmap_id AND n.row_id = i.row_id"
                + " JOIN relation_maps r ON r.id = i.relmap_id"
                + " JOIN policies p ON p.id = r.policy_id"
                + " JOIN instance_history rootinst ON rootinst.id = i.root_id"
                + " LEFT JOIN instance_history parent ON parent.id = i.parent_id"
                + " WHERE i.relmap_id = ? AND i.root_id = ? ORDER BY i.id")) {
            s.setString(1, relmap);
            s.setLong(2, root);
            try (ResultSet rs = s.executeQuery()) {
                while (rs.next()) {
                    String out = rs.getString(2);
                    int response = rs.getInt(3);
                    int limit = rs.getInt(11) * rs.getInt(10) / 100;
                    boolean slow = response > limit;
                    long parent = rs.getLong(12);
                    String parentText = rs.wasNull() ? null : Long.toString(parent);
                    t.add(new Object[] {Long.toString(rs.getLong(1)), slow ? "VIOLATION" : "OK",
                        slow ? "Response time over threshold" : "Response time within threshold",
                        rs.getString(5), rs.getString(6), "A".equals(out) ? 1 : 0, rs.getString(7),
                        rs.getString(8), rs.getString(9), rs.getInt(4), response, response,
                        rs.getInt(13), "S".equals(out) ? 1 : 0, "F".equals(out) ? 1 : 0,
                        "A".equals(out) ? 1 : 0, parentText, slow ? 1 : 0, slow ? 0 : 1});
                }
            }
        }
        return t;
    }

    private ResultTable categoryTypes() throws SQLException {
        ResultTable t = new ResultTable(Layouts.CATEGORY_TYPES);
        try (PreparedStatement s = db.prepareStatement(
                "SELECT id, name FROM category_types ORDER BY name, id");
                ResultSet rs = s.executeQuery()) {
            while (rs.next()) {
                t.add(new Object[] {Integer.toString(rs.getInt(1)), rs.getString(2)});
            }
        }
        return t;
    }

    private ResultTable details(ServerInfo info) throws SQLException {
        ProductModel m = model(defaultSince());
        ResultTable t = new ResultTable(Layouts.SERVER_DETAILS);
        t.add(new Object[] {"server", info.host, info.version, info.name, "RUNNING", info.databaseType,
            info.databaseName, Timestamps.tremac(info.started), m.groups.size(),
            m.policies.size(), m.agents.size(), m.relations.size()});
        return t;
    }

    /** What the server says about itself. */
    static final class ServerInfo {
        final String host;
        final String version;
        final String name;
        final String databaseType;
        final String databaseName;
        final long started;

        ServerInfo(String host, String version, String name, String databaseType, String databaseName,
                long started) {
            this.host = host;
            this.version = version;
            this.name = name;
            this.databaseType = databaseType;
            this.databaseName = databaseName;
            this.started = started;
        }
    }
}
