# shellcheck shell=bash
# Shared by the demo world's tests (sourced): $1 the build directory, $2 the
# JDK home; a scratch run directory for demo/world.sh, stopped and removed at
# exit whatever happens, and the configuration file world.sh reads there.
build_dir=$1
export JAVA_HOME=$2
world="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../demo" && pwd)/world.sh"
run_dir=$(mktemp -d "${TMPDIR:-/tmp}/kx3-world-test.XXXXXX")

cleanup() {
  "$world" stop "$build_dir" "$run_dir" >/dev/null 2>&1 || true
  rm -rf "$run_dir"
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Writes the configuration file; $1: KX3QZSEC (YES for HTTPS).
write_config() {
  cat >"$run_dir/test_x3.cfg" <<CFG
KX3WSPORT = 0
KX3QZSEC = $1
KX3DBNAME = $run_dir/product.db
KX3_KEYSTORE_FILE = $run_dir/agent.jks
CFG
}
