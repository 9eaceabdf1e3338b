#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and only those missing.
set -euo pipefail

packages=(
  build-essential cmake g++ pkg-config git ccache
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
  # The Windows build (scripts/windows.sh): the i686 cross compiler, wine to
  # run its tests, and what libsodium's Debian source needs to be built.
  g++-mingw-w64-i686-posix wine wine32:i386 autoconf automake libtool dpkg-dev file
)

# wine32 is an i386 package.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [ "$(id -u)" -ne 0 ]; then sudo dpkg --add-architecture i386; else dpkg --add-architecture i386; fi
fi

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
# Another apt job may hold the lock for a while.
$SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
