-- The product database: what the management server serves and the
-- DatabaseAgentOTOH/ITOH classes read. Portable SQL (no engine-specific
-- types); times are epoch milliseconds, durations milliseconds unless named.

CREATE TABLE category_types (
  id            INTEGER      NOT NULL PRIMARY KEY,
  name          VARCHAR(128) NOT NULL UNIQUE
);

CREATE TABLE policy_groups (
  id            VARCHAR(128) NOT NULL PRIMARY KEY,
  name          VARCHAR(250) NOT NULL,
  category_id   INTEGER      NOT NULL REFERENCES category_types(id)
);

CREATE TABLE policies (
  id            VARCHAR(128) NOT NULL PRIMARY KEY,
  group_id      VARCHAR(128) NOT NULL REFERENCES policy_groups(id),
  name          VARCHAR(250) NOT NULL,
  type          VARCHAR(250) NOT NULL,
  threshold_ms  INTEGER      NOT NULL,
  agent_group   VARCHAR(250) NOT NULL
);

CREATE TABLE agents (
  id            VARCHAR(250) NOT NULL PRIMARY KEY,
  name          VARCHAR(250) NOT NULL,
  online        INTEGER      NOT NULL        -- 1 while the agent reports
);

-- monitor: WRM (web response monitor) or CAT (client application tracking).
CREATE TABLE applications (
  id            VARCHAR(128)  NOT NULL PRIMARY KEY,
  name          VARCHAR(250)  NOT NULL,
  monitor       VARCHAR(3)    NOT NULL,
  app_group     VARCHAR(250)  NOT NULL,
  app_instance  VARCHAR(250)  NOT NULL,
  properties    VARCHAR(1024) NOT NULL
);

CREATE TABLE transactions (
  id             VARCHAR(128)  NOT NULL PRIMARY KEY,
  application_id VARCHAR(128)  NOT NULL REFERENCES applications(id),
  name           VARCHAR(1024) NOT NULL,
  number         VARCHAR(30)   NOT NULL,
  threshold_ms   INTEGER       NOT NULL,
  properties     VARCHAR(1024) NOT NULL
);

CREATE TABLE servers (
  id             VARCHAR(128) NOT NULL PRIMARY KEY,
  name           VARCHAR(128) NOT NULL,
  application_id VARCHAR(128) NOT NULL REFERENCES applications(id)
);

CREATE TABLE clients (
  id            VARCHAR(128) NOT NULL PRIMARY KEY,
  name          VARCHAR(128) NOT NULL
);

CREATE TABLE users (
  id            VARCHAR(128) NOT NULL PRIMARY KEY,
  name          VARCHAR(128) NOT NULL
);

-- A relation map: one transaction that one agent measures for one policy.
CREATE TABLE relation_maps (
  id             VARCHAR(128) NOT NULL PRIMARY KEY,
  policy_id      VARCHAR(128) NOT NULL REFERENCES policies(id),
  agent_id       VARCHAR(250) NOT NULL REFERENCES agents(id),
  transaction_id VARCHAR(128) NOT NULL REFERENCES transactions(id)
);

-- The hosts a relation's transaction passes through; time_share is the
-- percentage of its response time spent on the node.
CREATE TABLE topology_nodes (
  relmap_id     VARCHAR(128) NOT NULL REFERENCES relation_maps(id),
  row_id        INTEGER      NOT NULL,
  parent_row_id INTEGER,
  node_type     VARCHAR(30)  NOT NULL,
  long_host     VARCHAR(250) NOT NULL,
  short_host    VARCHAR(50)  NOT NULL,
  app_name      VARCHAR(250) NOT NULL,
  app_group     VARCHAR(250) NOT NULL,
  app_instance  VARCHAR(250) NOT NULL,
  time_share    INTEGER      NOT NULL,
  PRIMARY KEY (relmap_id, row_id)
);

-- One interval of one relation map for one user. min_ms and max_ms are -1
-- when the interval saw no transaction; violation_count counts transactions
-- over the policy's threshold.
CREATE TABLE aggregate_history (
  id              INTEGER      NOT NULL PRIMARY KEY,
  relmap_id       VARCHAR(128) NOT NULL REFERENCES relation_maps(id),
  user_id         VARCHAR(128) NOT NULL REFERENCES users(id),
  start_time      BIGINT       NOT NULL,
  span_seconds    INTEGER      NOT NULL,
  total_count     INTEGER      NOT NULL,
  success_count   INTEGER      NOT NULL,
  failure_count   INTEGER      NOT NULL,
  abort_count     INTEGER      NOT NULL,
  violation_count INTEGER      NOT NULL,
  total_ms        BIGINT       NOT NULL,
  min_ms          INTEGER      NOT NULL,
  max_ms          INTEGER      NOT NULL
);
CREATE INDEX aggregate_history_time ON aggregate_history (start_time);
CREATE INDEX aggregate_history_relmap ON aggregate_history (relmap_id, start_time);

-- One recorded instance: a root (root_id = id, parent_id null) or a step of
-- it on one topology node (row_id). outcome: S success, F failure, A abort.
CREATE TABLE instance_history (
  id            INTEGER      NOT NULL PRIMARY KEY,
  relmap_id     VARCHAR(128) NOT NULL REFERENCES relation_maps(id),
  user_id       VARCHAR(128) NOT NULL REFERENCES users(id),
  root_id       INTEGER      NOT NULL,
  parent_id     INTEGER,
  row_id        INTEGER      NOT NULL,
  time          BIGINT       NOT NULL,
  type          VARCHAR(128) NOT NULL,
  outcome       CHAR(1)      NOT NULL,
  response_ms   INTEGER      NOT NULL
);
CREATE INDEX instance_history_time ON instance_history (time);
CREATE INDEX instance_history_root ON instance_history (relmap_id, root_id);
