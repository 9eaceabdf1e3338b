# shellcheck shell=bash disable=SC2154,SC2034
# (run_dir, demo_dir and db_password are world.sh's; db_options is read there.)
# The product database on PostgreSQL, for demo/world.sh (which sources this
# file) when the configuration's KX3DBTYPE is postgresql: a throwaway cluster
# in <run dir>/cluster made by demo/pgcluster.sh, listening on 127.0.0.1 only,
# with the database KX3DBNAME owned by KX3DBUID, whose password is the
# demo's database password (the one KX3DBPWD holds encrypted). Its port is
# written into the configuration's KX3DBPORT. The cluster stops with the
# world, or when the process that started the world ends.
# Uses world.sh's run_dir, demo_dir, db_password, setting, secret_file, die.

postgresql_cluster() {
  printf '%s\n' "$run_dir/cluster"
}

# Replaces the value of a key in the configuration file.
set_setting() {
  local file tmp
  file=$(config_file)
  tmp=$(mktemp "$file.XXXXXX")
  sed "s|^\([[:space:]]*$1[[:space:]]*=[[:space:]]*\).*|\1$2|" "$file" >"$tmp"
  mv "$tmp" "$file"
}

# Starts the cluster (made and loaded on first use) and sets db_options, the
# management server's and the feeder's database options.
postgresql_start() {
  local cluster name user port
  cluster=$(postgresql_cluster)
  name=$(setting KX3DBNAME)
  user=$(setting KX3DBUID)
  [ -n "$user" ] || die "KX3DBUID is not set in $(config_file)"
  if [ -z "$("$demo_dir/pgcluster.sh" pid "$cluster")" ]; then
    printf '%s\n' "$db_password" |
      "$demo_dir/pgcluster.sh" start "$cluster" "$name" "$user" "${KX3_DEMO_OWNER_PID:-$PPID}" ||
      die "the PostgreSQL cluster did not start (see $cluster/postgres.log)"
  fi
  port=$("$demo_dir/pgcluster.sh" port "$cluster")
  set_setting KX3DBPORT "$port"
  secret_file "$run_dir/database.pw" "$db_password"
  db_options=(--db-url "jdbc:postgresql://127.0.0.1:$port/$name" --db-user "$user"
    --db-password-file "$run_dir/database.pw")
}

postgresql_stop() {
  [ -d "$(postgresql_cluster)" ] || return 0
  "$demo_dir/pgcluster.sh" stop "$(postgresql_cluster)"
}

postgresql_status() {
  local pid
  [ -d "$(postgresql_cluster)" ] || return 0
  pid=$("$demo_dir/pgcluster.sh" pid "$(postgresql_cluster)")
  if [ -n "$pid" ]; then
    echo "postgresql: running as $pid on port $("$demo_dir/pgcluster.sh" port "$(postgresql_cluster)")"
  else
    echo "postgresql: stopped"
  fi
}
