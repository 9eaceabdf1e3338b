// Trace conventions of the bridge: every traced function owns a trace point
// "epb" in unit kx3sjni and a local "level" from RAS1_Sync; a FlowTrace marks
// entry and every exit.
#pragma once

#include "base/kx3build.h"
#include "ras1.h"
#include "ras1_flow.h"

#define KX3_SJNI_UNIT "kx3sjni"

#define KX3_TRACE_ERROR(...)                                                    \
    do {                                                                        \
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, __VA_ARGS__);  \
    } while (0)

#define KX3_TRACE_DETAIL(...)                                                   \
    do {                                                                        \
        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, __VA_ARGS__); \
    } while (0)
