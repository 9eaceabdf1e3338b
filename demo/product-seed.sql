-- The demo world: an online shop and a branch office. The feeder adds the
-- history while the demo runs.

INSERT INTO category_types (id, name) VALUES
  (1, 'Web Applications'),
  (2, 'Client Applications'),
  (3, 'Back Office');

INSERT INTO policy_groups (id, name, category_id) VALUES
  ('PG-SHOP', 'Online Shop', 1),
  ('PG-BRANCH', 'Branch Office', 2);

INSERT INTO policies (id, group_id, name, type, threshold_ms, agent_group) VALUES
  ('PCY-CHECKOUT', 'PG-SHOP', 'Checkout response', 'Transaction response time', 1500, 'Shop probes'),
  ('PCY-SEARCH', 'PG-SHOP', 'Catalogue search', 'Transaction response time', 800, 'Shop probes'),
  ('PCY-TELLER', 'PG-BRANCH', 'Teller desktop', 'Client response time', 2000, 'Branch desktops');

INSERT INTO agents (id, name, online) VALUES
  ('AGT-PROBE-EU', 'probe-eu-1', 1),
  ('AGT-PROBE-US', 'probe-us-1', 1),
  ('AGT-DESK-07', 'teller-desk-07', 1),
  ('AGT-DESK-12', 'teller-desk-12', 0);

INSERT INTO applications (id, name, monitor, app_group, app_instance, properties) VALUES
  ('APP-SHOP', 'Shop', 'WRM', 'Commerce', 'shop-prod', 'owner=web team; tier=gold'),
  ('APP-ACCOUNTS', 'Accounts', 'WRM', 'Commerce', 'accounts-prod', 'owner=identity team; tier=silver'),
  ('APP-TELLER', 'Teller', 'CAT', 'Banking', 'teller-2.4', 'owner=branch IT; tier=gold'),
  ('APP-LEDGER', 'Ledger', 'CAT', 'Banking', 'ledger-9', 'owner=finance IT; tier=silver');

INSERT INTO transactions (id, application_id, name, number, threshold_ms, properties) VALUES
  ('TR-HOME', 'APP-SHOP', 'GET /', 'T-0001', 600, 'method=GET; path=/'),
  ('TR-SEARCH', 'APP-SHOP', 'GET /search', 'T-0002', 800, 'method=GET; path=/search'),
  ('TR-CHECKOUT', 'APP-SHOP', 'POST /checkout', 'T-0003', 1500, 'method=POST; path=/checkout'),
  ('TR-LOGIN', 'APP-ACCOUNTS', 'POST /login', 'T-0101', 700, 'method=POST; path=/login'),
  ('TR-PROFILE', 'APP-ACCOUNTS', 'GET /profile', 'T-0102', 500, 'method=GET; path=/profile'),
  ('TR-DEPOSIT', 'APP-TELLER', 'Post deposit', 'T-0201', 2000, 'screen=deposit'),
  ('TR-BALANCE', 'APP-TELLER', 'Show balance', 'T-0202', 1200, 'screen=balance'),
  ('TR-JOURNAL', 'APP-LEDGER', 'Open journal', 'T-0301', 2500, 'screen=journal');

INSERT INTO servers (id, name, application_id) VALUES
  ('SRV-WEB1', 'web1.shop.example', 'APP-SHOP'),
  ('SRV-WEB2', 'web2.shop.example', 'APP-SHOP'),
  ('SRV-IDP', 'idp.shop.example', 'APP-ACCOUNTS'),
  ('SRV-CORE', 'core.bank.example', 'APP-TELLER'),
  ('SRV-LEDGER', 'ledger.bank.example', 'APP-LEDGER');

INSERT INTO clients (id, name) VALUES
  ('CL-BERLIN', '10.20.1.15'),
  ('CL-OSLO', '10.20.7.31'),
  ('CL-BOSTON', '172.16.4.9'),
  ('CL-DESK07', 'teller-desk-07'),
  ('CL-DESK12', 'teller-desk-12');

INSERT INTO users (id, name) VALUES
  ('U-ANNA', 'anna'),
  ('U-BJORN', 'bjorn'),
  ('U-CARLOS', 'carlos');

INSERT INTO relation_maps (id, policy_id, agent_id, transaction_id) VALUES
  ('RM-1', 'PCY-CHECKOUT', 'AGT-PROBE-EU', 'TR-CHECKOUT'),
  ('RM-2', 'PCY-CHECKOUT', 'AGT-PROBE-US', 'TR-CHECKOUT'),
  ('RM-3', 'PCY-SEARCH', 'AGT-PROBE-EU', 'TR-SEARCH'),
  ('RM-4', 'PCY-SEARCH', 'AGT-PROBE-EU', 'TR-HOME'),
  ('RM-5', 'PCY-TELLER', 'AGT-DESK-07', 'TR-DEPOSIT'),
  ('RM-6', 'PCY-TELLER', 'AGT-DESK-07', 'TR-BALANCE'),
  ('RM-7', 'PCY-TELLER', 'AGT-DESK-12', 'TR-DEPOSIT');

INSERT INTO topology_nodes (relmap_id, row_id, parent_row_id, node_type, long_host, short_host,
                            app_name, app_group, app_instance, time_share) VALUES
  ('RM-1', 1, NULL, 'web', 'web1.shop.example', 'web1', 'Shop', 'Commerce', 'shop-prod', 30),
  ('RM-1', 2, 1, 'application', 'app1.shop.example', 'app1', 'Shop', 'Commerce', 'shop-prod', 45),
  ('RM-1', 3, 2, 'database', 'db1.shop.example', 'db1', 'Shop', 'Commerce', 'shop-prod', 25),
  ('RM-2', 1, NULL, 'web', 'web2.shop.example', 'web2', 'Shop', 'Commerce', 'shop-prod', 35),
  ('RM-2', 2, 1, 'application', 'app1.shop.example', 'app1', 'Shop', 'Commerce', 'shop-prod', 40),
  ('RM-2', 3, 2, 'database', 'db1.shop.example', 'db1', 'Shop', 'Commerce', 'shop-prod', 25),
  ('RM-3', 1, NULL, 'web', 'web1.shop.example', 'web1', 'Shop', 'Commerce', 'shop-prod', 40),
  ('RM-3', 2, 1, 'search', 'search1.shop.example', 'search1', 'Shop', 'Commerce', 'shop-prod', 60),
  ('RM-4', 1, NULL, 'web', 'web1.shop.example', 'web1', 'Shop', 'Commerce', 'shop-prod', 100),
  ('RM-5', 1, NULL, 'desktop', 'teller-desk-07.bank.example', 'teller-desk-07', 'Teller', 'Banking', 'teller-2.4', 20),
  ('RM-5', 2, 1, 'core', 'core.bank.example', 'core', 'Teller', 'Banking', 'teller-2.4', 80),
  ('RM-6', 1, NULL, 'desktop', 'teller-desk-07.bank.example', 'teller-desk-07', 'Teller', 'Banking', 'teller-2.4', 30),
  ('RM-6', 2, 1, 'core', 'core.bank.example', 'core', 'Teller', 'Banking', 'teller-2.4', 70),
  ('RM-7', 1, NULL, 'desktop', 'teller-desk-12.bank.example', 'teller-desk-12', 'Teller', 'Banking', 'teller-2.4', 20),
  ('RM-7', 2, 1, 'core', 'core.bank.example', 'core', 'Teller', 'Banking', 'teller-2.4', 80);
