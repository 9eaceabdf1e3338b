#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and only those missing.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsodium-dev libmicrohttpd-dev libsystemd-dev
  prometheus curl
  openjdk-17-jdk-headless
  libxerial-sqlite-jdbc-java junit4
  clang libclang-rt-14-dev
  sqlite3
  postgresql libpostgresql-jdbc-java
  libedit-dev tmux
  dpkg-dev lintian systemd
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
