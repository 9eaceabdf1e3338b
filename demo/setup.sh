#!/usr/bin/env bash
# Sets up the demo run directory for kx3agent:
#   demo/setup.sh <build dir> <run dir>
# Creates what is missing and leaves existing files alone, so it can run
# before every start; remove a file (or the whole run directory) to have it
# made again. What it makes, in the run directory:
#   kx3agent.key            the key the passwords are encrypted with
#   <agent name>_x3.cfg     the configuration file, from the template
#   env.sh                  the environment the agent runs with
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 <build dir> <run dir>" >&2
  exit 2
fi

demo_dir=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$1" && pwd)
mkdir -p "$2"
run_dir=$(cd "$2" && pwd)

kx3crypt="$build_dir/kx3crypt"
template="$demo_dir/kx3agent_x3.cfg.template"
key_file="$run_dir/kx3agent.key"

# The demo's login and passwords, overridable from the environment.
# shellcheck source=demo/credentials.sh
source "$demo_dir/credentials.sh"

# The agent's name, as the agent derives it: the node name up to its first
# '.', at most 24 characters.
agent_name() {
  local name
  name=$(uname -n)
  name=${name%%.*}
  name=${name:0:24}
  printf '%s\n' "${name:-\$UNKNOWN\$}"
}

# Prints the cipher text of a password (kx3crypt creates the key file when
# it is missing).
encrypt() {
  printf '%s\n' "$1" | "$kx3crypt" --key-file "$key_file"
}

# Writes a file through a temporary one, so that an interrupted run leaves
# no half-written file behind.
write_file() {
  local target=$1 tmp
  tmp=$(mktemp "$target.XXXXXX")
  cat >"$tmp"
  mv "$tmp" "$target"
}

config_file="$run_dir/$(agent_name)_x3.cfg"
if [ ! -e "$config_file" ]; then
  if [ ! -x "$kx3crypt" ]; then
    echo "$0: $kx3crypt is missing; build the target kx3crypt first" >&2
    exit 1
  fi
  login_cipher=$(encrypt "$login_password")
  keystore_cipher=$(encrypt "$keystore_password")
  db_cipher=$(encrypt "$db_password")
  # Cipher texts hold letters, digits, '-', '_' and ':' only; the run
  # directory is escaped for sed.
  run_dir_sed=$(printf '%s' "$run_dir" | sed 's/[&|\\]/\\&/g')
  db_settings=()
  if [ "${KX3_DEMO_DB:-sqlite}" = postgresql ]; then
    # The cluster demo/world.sh starts; it writes the port in when it runs.
    db_settings=(-e 's|^KX3DBTYPE = .*|KX3DBTYPE = postgresql|'
      -e 's|^KX3DBHOST = .*|KX3DBHOST = 127.0.0.1|' -e 's|^KX3DBNAME = .*|KX3DBNAME = kx3demo|')
  fi
  sed "${db_settings[@]}" -e "s|@RUN_DIR@|$run_dir_sed|g" \
      -e "s|@LOGIN@|$demo_login|" \
      -e "s|@LOGIN_PASSWORD@|$login_cipher|" \
      -e "s|@KEYSTORE_PASSWORD@|$keystore_cipher|" \
      -e "s|@DB_PASSWORD@|$db_cipher|" \
      "$template" | write_file "$config_file"
  echo "Created $config_file" >&2
elif [ ! -e "$key_file" ]; then
  echo "$0: warning: $key_file is missing; the passwords in $config_file cannot be decrypted" >&2
fi

env_file="$run_dir/env.sh"
if [ ! -e "$env_file" ]; then
  {
    echo "# Environment of the demo agent, written by demo/setup.sh. The agent runs"
    echo "# in this directory; JAVA_HOME and KX3_LIBJVM come from scripts/java-env.sh."
    printf 'export KX3_CONFIG_DIR=%q\n' "$run_dir"
    printf 'export KX3_CLASSPATH=%q\n' "$build_dir/classpath"
    printf 'export KX3_KEY_FILE=%q\n' "$key_file"
    printf 'export KX3_TRACE_FILE=%q\n' "$run_dir/kx3agent_trace.log"
    printf 'export KX3_MSG_FILE_NAME=%q\n' "kx3msg.log"
    echo "# The HTTP face: /tables, /tables/<TABLE>, /metrics, /healthz on loopback."
    printf 'export KX3_HTTP_LISTEN=%q\n' "127.0.0.1:9494"
    echo "# The Java heap's ceiling (one option; see demo/README.md for the figures)."
    jvm_options=${KX3_JVM_OPTIONS:--Xmx128m}
    printf 'export KX3_JVM_OPTIONS=%q\n' "$jvm_options"
    # The same size committed and touched at start, so that the agent's
    # resident size holds still instead of following the collector up to its
    # ceiling (options beyond the one go through the virtual machine's own
    # JAVA_TOOL_OPTIONS), and two allocator arenas for the agent's threads.
    if [[ $jvm_options =~ ^-Xmx([0-9]+[kKmMgG]?)$ ]]; then
      echo "# The heap held at its ceiling from the start, and two allocator arenas."
      printf 'export JAVA_TOOL_OPTIONS=%q\n' "-Xms${BASH_REMATCH[1]} -XX:+AlwaysPreTouch"
      printf 'export MALLOC_ARENA_MAX=%q\n' 2
    fi
  } | write_file "$env_file"
  echo "Created $env_file" >&2
fi
