#!/usr/bin/env bash
# The Windows build (i686, mingw-w64) and its tests under wine.
#
#   scripts/windows.sh build   builds build-win/kx3agent.exe, kx3crypt.exe, the
#                              service probe and the tests
#   scripts/windows.sh test    runs the Windows tests under wine (further
#                              arguments go to ctest, e.g. -R windows)
#
# libsodium has no mingw package in Debian: its Debian source package is
# fetched once (apt-get source through a private apt configuration, which
# verifies the .dsc) and cross-built into build-win/deps/, where later builds
# find it. The wine prefix lives in build-win/wine; the wineserver this script
# starts for it is ended when the script ends, whatever the outcome.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-win
deps=$out/deps
sodium_prefix=$deps/sodium
triplet=i686-w64-mingw32
jobs=${KX3_JOBS:-$(nproc)}

usage() { echo "usage: $0 build|test" >&2; exit 2; }

# --- libsodium ---------------------------------------------------------------

# A private apt configuration holding the deb-src twins of the system's deb
# entries, so that apt-get source works without touching /etc/apt.
private_apt() {
    local dir=$deps/apt
    mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
    : >"$dir/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >>"$dir/sources.list"
    fi
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # deb822 stanzas: keep the Debian ones, turned into source entries.
        awk 'BEGIN { RS=""; ORS="\n\n" }
             /Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
            "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    cat >"$dir/apt.conf" <<EOF
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
APT::Sandbox::User "root";
EOF
    echo "$dir/apt.conf"
}

build_sodium() {
    if [ -f "$sodium_prefix/lib/libsodium.a" ]; then return 0; fi
    echo "== libsodium for $triplet (Debian source package, built once)"
    local conf src
    conf=$(private_apt)
    rm -rf "$deps/sodium-src"
    mkdir -p "$deps/sodium-src"
    APT_CONFIG=$conf apt-get -qq update
    (cd "$deps/sodium-src" && APT_CONFIG=$conf apt-get -qq source libsodium >/dev/null)
    src=$(find "$deps/sodium-src" -mindepth 1 -maxdepth 1 -type d -name 'libsodium-*' | head -n1)
    [ -n "$src" ] || { echo "libsodium source not unpacked" >&2; exit 1; }
    (
        cd "$src"
        # Debian's source has no configure; autogen.sh would fetch new
        # config.guess/config.sub without this.
        DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh -s
        ./configure --host=$triplet --prefix="$sodium_prefix" --disable-shared --enable-static \
            --disable-dependency-tracking CC=$triplet-gcc-posix
        make -j"$jobs"
        make install
    ) >"$deps/sodium-build.log" 2>&1 || { tail -n 40 "$deps/sodium-build.log" >&2; exit 1; }
    rm -rf "$deps/sodium-src"
}

# --- build -------------------------------------------------------------------

do_build() {
    build_sodium
    echo "== Windows build ($triplet)"
    # jni.h comes from the machine's JDK; its Windows part is our own.
    # shellcheck source=scripts/java-env.sh
    source "$root/scripts/java-env.sh"
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX3_SODIUM_PREFIX="$sodium_prefix" \
        -DKX3_JNI_HEADER_DIR="$JAVA_HOME/include" \
        -DKX3_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
    cmake --build "$out" -j"$jobs"
    file "$out/kx3agent.exe"
    local imports
    imports=$(${triplet}-objdump -p "$out/kx3agent.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
    echo "kx3agent.exe imports: $imports"
}

# --- wine --------------------------------------------------------------------

export WINEPREFIX=$out/wine
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wineserver_started=0

end_wineserver() {
    if [ "$wineserver_started" = 1 ]; then
        # -k ends the server of this WINEPREFIX only, and its processes.
        wineserver -k >/dev/null 2>&1 || true
        wineserver -w >/dev/null 2>&1 || true
        wineserver_started=0
    fi
}

# A persistent server and a booted prefix before any test: without them every
# program pays the server's start, and a service is killed as soon as the
# last ordinary wine process has gone.
start_wine() {
    mkdir -p "$WINEPREFIX"
    trap end_wineserver EXIT
    # Fails when a server of this prefix is already up (a run that was
    # interrupted): that one is used, and ended like our own.
    wineserver -p >/dev/null 2>&1 || true
    wineserver_started=1
    wine wineboot >/dev/null 2>&1
}

# Tests of Linux behaviour that Windows does not share, with the reason:
# - seconds as a 32-bit long (Windows) end in 2038: no timestamps in 2899 or 2900
# - kx3_strtok has no slot table on Windows (the runtime's strtok keeps the
#   position per thread): no slot exhaustion, no "Using threadID" trace;
#   tests/windows covers the Windows tokenizer
# - opening a directory fails with another system text than Linux's
# - the runtime's time functions start at 1970: no time stamps of negative years
# - an open file cannot be renamed, and there is no SIGHUP: no trace reopening
#   after the file was moved away
# - GoogleTest's simple regular expressions on Windows have no [^...]
linux_only='^util\.TimestampFarFuture\.|^util\.Cases/Timestamp\..*/9990701120000000$'
linux_only+='|^util\.Strtok\.(RowTraceNamesTheThreadAndTheString|The257thConcurrentHolderGetsNullAndTheMessage)$'
linux_only+='|^host\.qnv\.QnvFile\.MissingOrUnreadableFileIsTracedWithTheSystemsReason$'
linux_only+='|^host\.ras1\.Ras1Console\.NothingIsWrittenToStdoutAndStderrOnlyWhenTheFileCannotBeOpened$'
linux_only+='|^util\.TimestampFarPast\.|^util\.Cases/Timestamp\..*/-[0-9]+$'
linux_only+='|^host\.ras1\.Ras1Reopen\.|^host\.ras1\.Ras1Open\.StandardErrorOnRequestAndWhenTheFileCannotBeOpened$'

do_test() {
    [ -f "$out/CTestTestfile.cmake" ] || { echo "no Windows build in $out: run '$0 build' first" >&2; exit 1; }
    echo "== Windows tests under wine"
    start_wine
    (cd "$out" && ctest --output-on-failure -j"$jobs" --timeout 300 -E "$linux_only" "$@")
    end_wineserver
}

case "${1:-}" in
    build) do_build ;;
    test) shift; do_test "$@" ;;
    *) usage ;;
esac
