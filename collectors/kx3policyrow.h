// Fields of the policy tables that a row derives from its other fields.
#pragma once

#include <climits>
#include <cstdint>

#include "jni/kx3sjni.h"

// AGTUNAVA from AGTAVA, the percentage of agents available: the rest to 100,
// and 0 from 100 up. A value far below 0 gives INT32_MAX rather than
// overflowing.
inline int32_t kx3_AgentsUnavailable(int32_t available) {
    if (available >= 100) return 0;
    const int64_t unavailable = 100 - static_cast<int64_t>(available);
    return unavailable > INT32_MAX ? INT32_MAX : static_cast<int32_t>(unavailable);
}

// MANSYS of a topology row, from the row's SHORTHSTNM, APPNAME, APPGRP and
// APPINST as they have been read.
template <class Record>
void kx3_FillManagedSystem(SimpleJNI& bridge, Record& row) {
    bridge.getManagedSystemName(row.mansys, sizeof row.mansys, row.shorthstnm, sizeof row.shorthstnm, row.appname,
                                sizeof row.appname, row.appgrp, sizeof row.appgrp, row.appinst, sizeof row.appinst);
}
