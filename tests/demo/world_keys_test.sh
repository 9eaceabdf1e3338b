#!/usr/bin/env bash
# The demo world's HTTPS server key: kept in files only their owner can read,
# under a password drawn from the system's random source, with which the
# HTTPS server starts. Usage: world_keys_test.sh <build dir> <JDK home>
set -euo pipefail
build_dir=$1
export JAVA_HOME=$2
world="$(cd "$(dirname "$0")/../../demo" && pwd)/world.sh"
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kx3-world-keys.XXXXXX")
umask 022 # what a user typically has; the secrets must not depend on it

cleanup() {
  "$world" stop "$build_dir" "$run_dir" >/dev/null 2>&1 || true
  rm -rf "$run_dir"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cat >"$run_dir/test_x3.cfg" <<CFG
KX3WSPORT = 0
KX3QZSEC = YES
KX3DBNAME = $run_dir/product.db
KX3_KEYSTORE_FILE = $run_dir/agent.jks
CFG
KX3_DEMO_FEED_SECONDS=3600 "$world" start "$build_dir" "$run_dir" 2>"$run_dir/start.log" ||
  fail "world.sh start: $(cat "$run_dir/start.log")"

for secret in devserver.p12 devserver.storepw devserver.pw; do
  [ -f "$run_dir/$secret" ] || fail "$secret was not created"
  mode=$(stat -c %a "$run_dir/$secret")
  [ "$mode" = 600 ] || fail "$secret has mode $mode, not 600"
done
password=$(head -n 1 "$run_dir/devserver.storepw")
# 32 characters from 64 kinds are 192 bits.
[ ${#password} -ge 32 ] || fail "the key store password has only ${#password} characters"
[[ $password =~ ^[A-Za-z0-9_-]+$ ]] || fail "the key store password holds characters keytool may mangle"
[[ $password != *kx3demo* ]] || fail "the key store password is predictable: $password"

# world.sh waited for the server's port file, so the HTTPS server started with this key store.
port=$(cat "$run_dir/devserver.port")
"$JAVA_HOME/bin/keytool" -list -keystore "$run_dir/devserver.p12" -storepass "$password" >/dev/null 2>&1 ||
  fail "the key store does not open with its password"
echo "world keys: mode 600, password of ${#password} characters, HTTPS server on $port"
