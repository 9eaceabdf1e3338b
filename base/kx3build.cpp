// The build-information record. The values are written by the build into
// the generated header kx3buildvalues.h (see agent/CMakeLists.txt).
#include "base/kx3build.h"

#include <cstddef>

#include "kx3buildvalues.h"

namespace {

// The record is two 32-bit counts followed by two native pointers; on this
// 64-bit build the pointers are 8 bytes wide and start at offset 8.
static_assert(sizeof(int) == 4, "the counts are 32-bit");
static_assert(offsetof(RAS1_BuildInfo, numInfo) == 0, "record layout");
static_assert(offsetof(RAS1_BuildInfo, numComments) == 4, "record layout");
static_assert(offsetof(RAS1_BuildInfo, info) == 8, "record layout");
static_assert(offsetof(RAS1_BuildInfo, comments) == 8 + sizeof(void*), "record layout");

const char* const kBuildInfo[KX3_BUILD_INFO_COUNT] = {
    KX3_BUILD_DATE,
    KX3_BUILD_TIME,
    KX3_BUILD_GENERATED_SOURCE,
    "",
    KX3_BUILD_PLATFORM,
    KX3_BUILD_PLATFORM,
    "",
    KX3_BUILD_OS_RELEASE,
    KX3_BUILD_OS_VERSION,
    KX3_BUILD_OS_NAME,
    KX3_BUILD_HOST,
    KX3_BUILD_PROCESSOR,
    KX3_BUILD_PLATFORM_SHORT,
    KX3_BUILD_PLATFORM_SHORT,
    "1",
    "kx3",
    KX3_BUILD_SEQUENCE,
    KX3_BUILD_ID,
};

// The comments end with a null entry that the count does not include.
const char* const kBuildComments[KX3_BUILD_COMMENT_COUNT + 1] = {
    KX3_BUILD_C_COMPILER,
    KX3_BUILD_C_FLAGS,
    KX3_BUILD_CXX_COMPILER,
    KX3_BUILD_CXX_FLAGS,
    KX3_BUILD_MACROS,
    KX3_BUILD_COMPILER_VERSION,
    KX3_BUILD_BANNER,
    KX3_BUILD_COPYRIGHT,
    "All rights reserved.",
    "This program is distributed in the hope that it will be useful,",
    "but WITHOUT ANY WARRANTY; without even the implied warranty of",
    "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.",
    nullptr,
};

RAS1_BuildInfo g_buildRecord = {KX3_BUILD_INFO_COUNT, KX3_BUILD_COMMENT_COUNT, kBuildInfo, kBuildComments};

}  // namespace

extern "C" RAS1_BuildInfo* ctbld00(RAS1_BuildInfo** record) {
    if (record != nullptr) *record = &g_buildRecord;
    return &g_buildRecord;
}
