#!/usr/bin/env bash
# Installs what is missing, builds, and runs the agent on the demo set-up
# with its console on standard input and output.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

./scripts/install-deps.sh >&2
# shellcheck source=scripts/java-env.sh
source scripts/java-env.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJava_JAVAC_EXECUTABLE="$JAVA_HOME/bin/javac" >/dev/null
cmake --build build -j"$(nproc)" >&2

# The demo's environment, configuration file and key live in demo/run/.
"$root/demo/setup.sh" "$root/build" "$root/demo/run" >&2
# shellcheck source=/dev/null
source "$root/demo/run/env.sh"

# The world the agent watches (product database, management server, history
# feeder) runs in the background while the agent runs, and stops with it.
trap '"$root/demo/world.sh" stop "$root/build" "$root/demo/run"' EXIT
"$root/demo/world.sh" start "$root/build" "$root/demo/run"

cd "$root/demo/run"
set +e
"$root/build/kx3agent" "$@"
status=$?
set -e
exit $status
