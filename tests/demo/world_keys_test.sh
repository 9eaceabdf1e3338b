#!/usr/bin/env bash
# The demo world's HTTPS server key: kept in files only their owner can read,
# under a password drawn from the system's random source, with which the
# HTTPS server starts. Usage: world_keys_test.sh <build dir> <JDK home>
set -euo pipefail
# shellcheck source=tests/demo/world_scratch.sh
source "$(dirname "$0")/world_scratch.sh"
umask 022 # what a user typically has; the secrets must not depend on it
write_config YES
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
