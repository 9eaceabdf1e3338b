#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# shellcheck source=scripts/java-env.sh
source scripts/java-env.sh

jobs=$(nproc)
# ccache, when there, keeps a second build of the same sources cheap; paths
# are taken relative to the checkout so that another clone hits it too.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJava_JAVAC_EXECUTABLE="$JAVA_HOME/bin/javac" "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"

echo "== tests"
(cd build && ctest --output-on-failure -j"$jobs")

echo "== the agent as a service: Debian package, lintian, systemd unit, no console against the demo world"
./scripts/package-deb.sh build >/dev/null
./tests/service/check-service.sh build

echo "== tests without a Java virtual machine, under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKX3_SANITIZE=ON -DKX3_BUILD_BENCHMARKS=OFF \
      -DJava_JAVAC_EXECUTABLE="$JAVA_HOME/bin/javac" "${launcher[@]}" >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j"$jobs" -LE jvm)

echo "== Windows build (i686) and its tests under wine"
./scripts/windows.sh build
./scripts/windows.sh test
