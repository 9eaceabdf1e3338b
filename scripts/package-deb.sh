#!/usr/bin/env bash
# Builds the Debian package build/kx3agent_<version>_amd64.deb with CPack:
# the agent, kx3crypt, the Java archives, the systemd unit, the example
# configuration and environment files and the maintainer scripts.
#   scripts/package-deb.sh [build dir]      (default: build)
# It builds only what the package holds. Check the result with
#   lintian build/kx3agent_*_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

./scripts/install-deps.sh >&2
# shellcheck source=scripts/java-env.sh
source scripts/java-env.sh

# The package needs only the targets below; CMAKE_SKIP_INSTALL_ALL_DEPENDENCY
# keeps cpack (and "make install" in this build) from building everything
# else, tests and benchmarks, first.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJava_JAVAC_EXECUTABLE="$JAVA_HOME/bin/javac" \
      -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target kx3agent kx3crypt kx3client kx3msg kx3msg_l10n kx3_package_changelog >&2
(cd "$build" && cpack -G DEB >&2)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/kx3agent_${version}_amd64.deb"
[ -f "$deb" ] || { echo "$0: $deb was not made" >&2; exit 1; }
echo "$deb"
