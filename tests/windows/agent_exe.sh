#!/usr/bin/env bash
# kx3agent.exe itself under wine, where no Windows Java virtual machine exists:
# console mode ("test", "testing") runs start-up up to loadDll's search and
# ends with status 1; a directory holding a DLL that is not a Java virtual
# machine fails at the symbol lookup; an unknown option ends with status 1;
# without arguments outside the Service Control Manager the dispatcher fails
# and ErrorHandler ends the process with its error number.
#
#   agent_exe.sh AGENT.exe NOT_A_JVM.dll
#
# Exit statuses are read through cmd, which sees them whole (the shell sees
# only the low 8 bits).
set -uo pipefail
agent=$1
not_a_jvm=$2
: "${WINEPREFIX:?WINEPREFIX must name the test prefix (scripts/windows.sh test sets it)}"
export WINEDEBUG=-all

scratch=$(mktemp -d "$(dirname "$agent")/agent_exe.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cp "$agent" "$scratch/kx3agent.exe"
win() { winepath -w "$1"; }
computer=$(wine cmd /c "echo %COMPUTERNAME%" 2>/dev/null | tr -d '\r')
mkdir -p "$scratch/config" "$scratch/classpath" "$scratch/java" "$scratch/badjava/bin/server"
cp "$not_a_jvm" "$scratch/badjava/bin/server/jvm.dll"
cat >"$scratch/config/${computer:0:24}_x3.cfg" <<'CFG'
[qzmsconfig]
KX3WSHOST = localhost
[qzrtconfig]
KX3OTOTTS = 1
[qzdbconfig]
KX3DBTYPE = none
CFG

# Runs kx3agent.exe with the given arguments (a fresh trace each time) and
# prints its whole exit status.
run_agent() {
    rm -f "$scratch"/kx3agent_trace.log*
    (cd "$scratch" && wine cmd /c "kx3agent.exe $* & echo EXIT=%ERRORLEVEL%" 2>/dev/null) |
        tr -d '\r' | sed -n 's/^EXIT=//p'
}
trace() { tr -d '\r' <"$scratch/kx3agent_trace.log" 2>/dev/null; }
expect_trace() {
    grep -qF -- "$1" <<<"$(trace)" || fail "$2: no trace \"$1\""
}

export KX3_TRACE="error,kx3service=error+detail,kx3sjni=error+detail,kx3main=error+detail"
export KX3_TRACE_FILE=
export KX3_CONFIG_DIR=$(win "$scratch/config")
export KX3_CLASSPATH=$(win "$scratch/classpath")
unset KX3_MSG_FILE_NAME KX3_JAVA_HOME
dir=$(win "$scratch")

# Console mode with a Java home holding no jvm.dll.
for option in test testing; do
    export JAVA_HOME=$(win "$scratch/java")
    status=$(run_agent "$option")
    [ "$status" = 1 ] || fail "$option: status '$status', expected 1"
    expect_trace "Starting Quarvis for QZ BEXAgent in console mode." "$option"
    expect_trace "KX3_MsgFileName<$dir\\kx3msg.log>" "$option"
    expect_trace "KX3_InstanceHistDataFile<$dir\\instagg.dat>" "$option"
    for sub in '\jre\bin\classic\' '\jre\bin\client\' '\jre\bin\jrockit\' '\bin\server\' '\bin\client\'; do
        expect_trace "libjvm not found at $JAVA_HOME${sub}jvm.dll" "$option"
    done
    expect_trace "Loading $JAVA_HOME\\bin\\client\\jvm.dll" "$option"
    expect_trace "Cannot initialize Java environemnt" "$option"
    expect_trace "Library path PATH set to PATH=" "$option"
    expect_trace "Quarvis Agent exiting ..." "$option"
    [ -f "$scratch/kx3agent_trace.log" ] || fail "$option: no trace in the executable's directory"
done

# A DLL that loads but is no Java virtual machine.
export JAVA_HOME=$(win "$scratch/badjava")
status=$(run_agent test)
[ "$status" = 1 ] || fail "not a JVM: status '$status', expected 1"
expect_trace "Loading $JAVA_HOME\\bin\\server\\jvm.dll" "not a JVM"
expect_trace "DLL's Loaded" "not a JVM"
expect_trace "Error: JNI_CreateJavaVM failed" "not a JVM"
expect_trace "Exiting ..." "not a JVM"
grep -qF "libjvm not found at $JAVA_HOME\\bin\\server\\jvm.dll" <<<"$(trace)" && fail "not a JVM: the found DLL was reported missing"

# An unknown option.
status=$(run_agent bogus)
[ "$status" = 1 ] || fail "bogus: status '$status', expected 1"
expect_trace 'Error: Unknown option "bogus" was specified.  Ending process.' "bogus"

# No arguments outside the Service Control Manager: the dispatcher's error
# number (1063) with the system's text, whatever its wording.
status=$(run_agent "")
[ "$status" = 1063 ] || fail "no arguments: status '$status', expected 1063"
expect_trace "Error: In StartServiceCtrlDispatcher" "no arguments"
grep -qE "Error: number: 1063: .+" <<<"$(trace)" || fail "no arguments: no error number with a system text"

if [ "$failures" -ne 0 ]; then
    echo "--- last trace" >&2
    trace >&2
    exit 1
fi
echo "kx3agent.exe paths passed"
