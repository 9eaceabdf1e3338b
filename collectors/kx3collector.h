// What every collector kx3_<t>_agent has in common: its class shape and its
// trace points. A collector is the row object of one request on its table.
#pragma once

#include "hoa.h"
#include "ras1.h"
#include "ras1_flow.h"
#include "tables/kx3tables.h"
#include "tables/kx3trace.h"

// The class of a collector: it overrides TakeSample and the destructor and
// adds the non-virtual set-up and tear-down that the manager and the
// destructor call; the rest of the class body is what follows t.
#define KX3_COLLECTOR_CLASS(t, ...)                                                               \
    class kx3_##t##_agent : public kx3_##t##_base {                                               \
    public:                                                                                       \
        kx3_##t##_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager);         \
        ~kx3_##t##_agent() override;                                                              \
        void TakeSample() override;                                                               \
        int TakeSampleConstructor();                                                              \
        void TakeSampleDestructor();                                                              \
        __VA_ARGS__                                                                               \
    };

// A collector without keys or members of its own.
#define KX3_DECLARE_COLLECTOR(t) KX3_COLLECTOR_CLASS(t)

// The collector's trace points, in its own unit "kx3<cc>agt".
#define KX3_COLLECTOR_TRACE_POINTS(t)                                                             \
    namespace {                                                                                   \
    RAS1_EPB epbTakeSample(kx3_##t##_collector_unit, "TakeSample", KX3_TRACE_BUILD);              \
    RAS1_EPB epbTakeSampleConstructor(kx3_##t##_collector_unit, "TakeSampleConstructor",          \
                                      KX3_TRACE_BUILD);                                           \
    RAS1_EPB epbTakeSampleDestructor(kx3_##t##_collector_unit, "TakeSampleDestructor",            \
                                     KX3_TRACE_BUILD);                                            \
    }

// Constructor and destructor of a collector without keys; the destructor
// runs TakeSampleDestructor before the base's destructor.
#define KX3_COLLECTOR_LIFETIME(t)                                                                 \
    kx3_##t##_agent::kx3_##t##_agent(RequestDetail* detail, ContextInfo* info, TableManager* manager) \
        : kx3_##t##_base(detail, info, manager) {}                                                \
    kx3_##t##_agent::~kx3_##t##_agent() { TakeSampleDestructor(); }

// TakeSampleConstructor and TakeSampleDestructor that only trace.
#define KX3_COLLECTOR_NO_KEYS(t)                                                                  \
    int kx3_##t##_agent::TakeSampleConstructor() {                                                \
        FlowTrace flow(epbTakeSampleConstructor, RAS1_Sync(epbTakeSampleConstructor));            \
        return 0;                                                                                 \
    }                                                                                             \
    void kx3_##t##_agent::TakeSampleDestructor() {                                                \
        FlowTrace flow(epbTakeSampleDestructor, RAS1_Sync(epbTakeSampleDestructor));              \
    }
