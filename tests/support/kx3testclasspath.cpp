// The class path of one group's Java test environment, compiled into each
// program of the group (see kx3_java_test_env in CMakeLists.txt).
#include "kx3javaenv.h"

const char* TestClassPath() { return KX3_TEST_CLASSPATH; }
