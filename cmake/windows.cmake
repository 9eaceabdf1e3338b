# Dependencies of the Windows build, in place of the packages the Linux build
# finds: the cross-built libsodium, GoogleTest built from Debian's sources and
# the JNI headers with Windows' machine-dependent part.
set(Threads_FOUND TRUE)
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)

set(KX3_SODIUM_PREFIX "" CACHE PATH "Prefix of libsodium cross-built for Windows")
find_path(KX3_SODIUM_INCLUDE_DIR sodium.h PATHS "${KX3_SODIUM_PREFIX}/include" NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_library(KX3_SODIUM_LIBRARY NAMES libsodium.a sodium PATHS "${KX3_SODIUM_PREFIX}/lib" NO_DEFAULT_PATH
             NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# The same name the Linux build's pkg-config gives, so the folders' lists
# do not differ. SODIUM_STATIC: the library is linked in, not imported.
add_library(PkgConfig::SODIUM STATIC IMPORTED GLOBAL)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION "${KX3_SODIUM_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${KX3_SODIUM_INCLUDE_DIR}"
  INTERFACE_COMPILE_DEFINITIONS "SODIUM_STATIC")

set(KX3_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources (Debian's googletest package)")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory("${KX3_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
# (GoogleTest defines GTest::gtest, GTest::gtest_main and GTest::gmock itself.)

# jni.h is the same on every platform; jni_md.h is Windows' own (__stdcall
# entry points, 32-bit jint as long).
set(KX3_JNI_HEADER_DIR "" CACHE PATH "Directory holding jni.h (a JDK's include directory)")
find_path(KX3_JNI_INCLUDE_DIR jni.h PATHS "${KX3_JNI_HEADER_DIR}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(KX3_JNI_INCLUDE_DIRS "${CMAKE_SOURCE_DIR}/jni/win32" "${KX3_JNI_INCLUDE_DIR}")

# Windows 7 and later API; the runtime's printf family, not msvcrt's, so
# that %zu and %lld work as on Linux; localtime_r and the other _r forms.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# The test groups built for Windows (tests/<group>): those that start no
# Java virtual machine.
set(KX3_WINDOWS_TEST_DIRS util host tables framework windows)

add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/host/posix_compat_win.h")

# Tests are listed when ctest runs (under the script's wine prefix), not
# while building, which would start wine in the builder's own prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
