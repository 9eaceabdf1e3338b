package com.vorn.halden.kx3.devserver;

import java.sql.Connection;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.SQLException;
import java.sql.Statement;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The product database's configuration (category types, policy groups,
 * policies, agents, relation maps of policy, agent and transaction) with
 * each relation map's aggregate figures since a given time, read in one go
 * for one request.
 */
final class ProductModel {
    static final class Group {
        String id;
        String name;
        int categoryId;
        String category;
        final List<Policy> policies = new ArrayList<>();
    }

    static final class Policy {
        String id;
        Group group;
        String name;
        String type;
        int thresholdMs;
        String agentGroup;
        final List<Relation> relations = new ArrayList<>();
    }

    static final class Agent {
        String id;
        String name;
        boolean online;
    }

    static final class Relation {
        String id;
        Policy policy;
        Agent agent;
        String transactionId;
        String transactionName;
        String transactionNumber;
        String transactionProperties;
        String applicationId;
        String applicationName;
        String applicationProperties;
        Figures figures = new Figures();
    }

    final Map<String, Group> groups = new LinkedHashMap<>();
    final Map<String, Policy> policies = new LinkedHashMap<>();
    final Map<String, Agent> agents = new LinkedHashMap<>();
    final Map<String, Relation> relations = new LinkedHashMap<>();

    static ProductModel load(Connection c, long since) throws SQLException {
        ProductModel m = new ProductModel();
        try (Statement s = c.createStatement()) {
            try (ResultSet rs = s.executeQuery("SELECT g.id, g.name, c.id, c.name"
                    + " FROM policy_groups g JOIN category_types c ON c.id = g.category_id"
                    + " ORDER BY g.name, g.id")) {
                while (rs.next()) {
                    Group g = new Group();
                    g.id = rs.getString(1);
                    g.name = rs.getString(2);
                    g.categoryId = rs.getInt(3);
                    g.category = rs.getString(4);
                    m.groups.put(g.id, g);
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT id, group_id, name, type, threshold_ms,"
                    + " agent_group FROM policies ORDER BY name, id")) {
                while (rs.next()) {
                    Group g = m.groups.get(rs.getString(2));
                    if (g == null) {
                        continue;
                    }
                    Policy p = new Policy();
                    p.id = rs.getString(1);
                    p.group = g;
                    p.name = rs.getString(3);
                    p.type = rs.getString(4);
                    p.thresholdMs = rs.getInt(5);
                    p.agentGroup = rs.getString(6);
                    g.policies.add(p);
                    m.policies.put(p.id, p);
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT id, name, online FROM agents ORDER BY name, id")) {
                while (rs.next()) {
                    Agent a = new Agent();
                    a.id = rs.getString(1);
                    a.name = rs.getString(2);
                    a.online = rs.getInt(3) != 0;
                    m.agents.put(a.id, a);
                }
            }
            try (ResultSet rs = s.executeQuery("SELECT r.id, r.policy_id, r.agent_id, t.id, t.name,"
                    + " t.number, t.properties, ap.id, ap.name, ap.properties"
                    + " FROM relation_maps r JOIN transactions t ON t.id = r.transaction_id"
                    + " JOIN applications ap ON ap.id = t.application_id"
                    + " ORDER BY t.name, r.id")) {
                while (rs.next()) {
                    Policy p = m.policies.get(rs.getString(2));
                    Agent a = m.agents.get(rs.getString(3));
                    if (p == null || a == null) {
                        continue;
                    }
                    Relation r = new Relation();
                    r.id = rs.getString(1);
                    r.policy = p;
                    r.agent = a;
                    r.transactionId = rs.getString(4);
                    r.transactionName = rs.getString(5);
                    r.transactionNumber = rs.getString(6);
                    r.transactionProperties = rs.getString(7);
                    r.applicationId = rs.getString(8);
                    r.applicationName = rs.getString(9);
                    r.applicationProperties = rs.getString(10);
                    p.relations.add(r);
                    m.relations.put(r.id, r);
                }
            }
        }
        try (PreparedStatement s = c.prepareStatement("SELECT relmap_id, SUM(total_count),"
                + " SUM(success_count), SUM(failure_count), SUM(abort_count), SUM(violation_count),"
                + " SUM(total_ms), MIN(CASE WHEN min_ms >= 0 THEN min_ms END), MAX(max_ms), COUNT(*),"
                + " SUM(CASE WHEN violation_count > 0 THEN 1 ELSE 0 END),"
                + " SUM(CASE WHEN failure_count + abort_count > 0 THEN 1 ELSE 0 END),"
                + " MAX(span_seconds), MAX(start_time + span_seconds * 1000),"
                + " MAX(CASE WHEN violation_count > 0 THEN start_time + span_seconds * 1000 END)"
                + " FROM aggregate_history WHERE start_time > ? GROUP BY relmap_id")) {
            s.setLong(1, since);
            try (ResultSet rs = s.executeQuery()) {
                while (rs.next()) {
                    Relation r = m.relations.get(rs.getString(1));
                    if (r == null) {
                        continue;
                    }
                    Figures f = r.figures;
                    f.total = rs.getLong(2);
                    f.success = rs.getLong(3);
                    f.failed = rs.getLong(4);
                    f.aborted = rs.getLong(5);
                    f.violations = rs.getLong(6);
                    f.totalMs = rs.getLong(7);
                    long min = rs.getLong(8);
                    f.minMs = rs.wasNull() ? -1 : min;
                    f.maxMs = rs.getLong(9);
                    f.intervals = rs.getLong(10);
                    f.violationIntervals = rs.getLong(11);
                    f.availabilityIntervals = rs.getLong(12);
                    f.longestSpanSeconds = rs.getLong(13);
                    f.lastUpload = rs.getLong(14);
                    f.lastViolation = rs.getLong(15);
                }
            }
        }
        return m;
    }

    static Figures sum(Iterable<Relation> relations) {
        Figures f = new Figures();
        for (Relation r : relations) {
            f.add(r.figures);
        }
        return f;
    }
}
