// The collector of a table whose data source is not in this build: every
// sample of a request on it is served no rows and says so once, at error
// level. TABLES and DESCRIBE work for the table all the same.
#pragma once

#include "collectors/kx3collector.h"

// Expands, for table t, into the trace points, the lifetime members and the three sample methods
// of kx3_t_agent, so a source file holding only KX3_NO_COLLECTOR(t) is the whole collector.
// TakeSampleConstructor and TakeSampleDestructor do nothing beyond flow tracing, the constructor
// always returning 0. TakeSample never calls AddData, so each of its samples yields no rows, and
// at error level it prints the table's name from kx3_t_table_name. Each method calls RAS1_Sync on
// its own trace point first and tests the returned level bits before any trace call. The class
// must already be declared where the macro is expanded, as KX3_DECLARE_COLLECTOR(t) does in the
// table's header.
#define KX3_NO_COLLECTOR(t)                                                                       \
    KX3_COLLECTOR_TRACE_POINTS(t)                                                                 \
    KX3_COLLECTOR_LIFETIME(t)                                                                     \
    int kx3_##t##_agent::TakeSampleConstructor() {                                                \
        unsigned level = RAS1_Sync(epbTakeSampleConstructor);                                     \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_ENTRY); \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_EXIT); \
        return 0;                                                                                 \
    }                                                                                             \
    void kx3_##t##_agent::TakeSampleDestructor() {                                                \
        unsigned level = RAS1_Sync(epbTakeSampleDestructor);                                      \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_ENTRY); \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_EXIT); \
    }                                                                                             \
    void kx3_##t##_agent::TakeSample() {                                                          \
        unsigned level = RAS1_Sync(epbTakeSample);                                                \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSample, __LINE__, RAS1_EVENT_ENTRY);       \
        if (level & RAS1_LEVEL_ERROR)                                                             \
            RAS1_Printf(epbTakeSample, __LINE__, "Error: no collector for table <%s> in this build", \
                        kx3_##t##_table_name);                                                    \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSample, __LINE__, RAS1_EVENT_EXIT);        \
    }
