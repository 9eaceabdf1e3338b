-- Scales the demo world: copies 2 to n of every application with its
-- transactions and servers, and of every client, n being the one row of the
-- table demo_scale that world.sh creates first (KX3_DEMO_SCALE). A copy's
-- ids end in "#<k>" and its names in "-<k>"; policies, agents and relation
-- maps stay those of the first copy.
CREATE TEMP TABLE demo_copy AS
  WITH RECURSIVE copy(k) AS (
    SELECT 2 WHERE (SELECT n FROM demo_scale) >= 2
    UNION ALL SELECT k + 1 FROM copy WHERE k < (SELECT n FROM demo_scale))
  SELECT k FROM copy;

INSERT INTO applications (id, name, monitor, app_group, app_instance, properties)
  SELECT a.id || '#' || c.k, a.name || '-' || c.k, a.monitor, a.app_group, a.app_instance || '-' || c.k,
         a.properties
  FROM applications a, demo_copy c WHERE instr(a.id, '#') = 0;

INSERT INTO transactions (id, application_id, name, number, threshold_ms, properties)
  SELECT t.id || '#' || c.k, t.application_id || '#' || c.k, t.name, t.number || '-' || c.k, t.threshold_ms,
         t.properties
  FROM transactions t, demo_copy c WHERE instr(t.id, '#') = 0;

INSERT INTO servers (id, name, application_id)
  SELECT s.id || '#' || c.k,
         substr(s.name, 1, instr(s.name || '.', '.') - 1) || '-' || c.k || substr(s.name, instr(s.name || '.', '.')),
         s.application_id || '#' || c.k
  FROM servers s, demo_copy c WHERE instr(s.id, '#') = 0;

INSERT INTO clients (id, name)
  SELECT l.id || '#' || c.k, l.name || '-' || c.k FROM clients l, demo_copy c WHERE instr(l.id, '#') = 0;
