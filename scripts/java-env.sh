# Sourced by run.sh and test.sh: points JAVA_HOME and KX3_LIBJVM at Debian's
# OpenJDK 17 unless they are already set.
kx3_find_jdk() {
  local javac_path
  for candidate in /usr/lib/jvm/java-17-openjdk-*; do
    if [ -x "$candidate/bin/javac" ] && [ -f "$candidate/lib/server/libjvm.so" ]; then
      echo "$candidate"; return 0
    fi
  done
  javac_path=$(command -v javac 2>/dev/null) || return 1
  dirname "$(dirname "$(readlink -f "$javac_path")")"
}

if [ -z "${JAVA_HOME:-}" ] || [ ! -f "${JAVA_HOME}/lib/server/libjvm.so" ]; then
  JAVA_HOME=$(kx3_find_jdk) || { echo "No JDK found; run scripts/install-deps.sh" >&2; return 1; }
fi
export JAVA_HOME
export KX3_LIBJVM="${KX3_LIBJVM:-$JAVA_HOME/lib/server/libjvm.so}"
export PATH="$JAVA_HOME/bin:$PATH"
