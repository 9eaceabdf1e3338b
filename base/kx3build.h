// Build information of the program: what was built, where, when and how.
// Every trace point of the agent names ctbld00 so the trace can report the
// build once.
#pragma once

#include "ras1.h"

// Stores the address of the build-information record in *record (when record
// is not null) and returns it. Exported with C linkage so the properties
// collector and outside tools find it by name.
extern "C" RAS1_BuildInfo* ctbld00(RAS1_BuildInfo** record);

// Number of information and comment strings in the record.
constexpr int KX3_BUILD_INFO_COUNT = 18;
constexpr int KX3_BUILD_COMMENT_COUNT = 12;
