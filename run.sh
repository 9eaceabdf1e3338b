#!/usr/bin/env bash
# Installs what is missing, builds, and runs the agent on the demo set-up
# with its console on standard input and output.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

# The demo's environment, configuration file and key live in demo/run/;
# KX3_DEMO_DB=postgresql puts the product database on a throwaway PostgreSQL
# cluster and runs the demo in demo/run/postgresql/.
case ${KX3_DEMO_DB:-sqlite} in
  sqlite) run_dir="$root/demo/run" ;;
  postgresql) run_dir="$root/demo/run/postgresql" ;;
  *) echo "KX3_DEMO_DB: sqlite (the default) or postgresql, not \"$KX3_DEMO_DB\"" >&2; exit 2 ;;
esac

./scripts/install-deps.sh >&2
# shellcheck source=scripts/java-env.sh
source scripts/java-env.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJava_JAVAC_EXECUTABLE="$JAVA_HOME/bin/javac" >/dev/null
cmake --build build -j"$(nproc)" >&2

"$root/demo/setup.sh" "$root/build" "$run_dir" >&2
# shellcheck source=/dev/null
source "$run_dir/env.sh"

# The world the agent watches (product database, management server, history
# feeder) runs in the background while the agent runs, and stops with it.
trap '"$root/demo/world.sh" stop "$root/build" "$run_dir"' EXIT
"$root/demo/world.sh" start "$root/build" "$run_dir"

cd "$run_dir"
set +e
"$root/build/kx3agent" "$@"
status=$?
set -e
exit $status
