// The WRM and CAT collectors: one family on the collector frame, differing
// only in the Java class and the mapping of kx3family.def.
#pragma once

#include "collectors/kx3collector.h"
#include "collectors/kx3frame.h"

// Each family member's class and Java request, kx3_<t>_request.
#define KX3_FAMILY(t, javaClass, ...)                                                             \
    KX3_DECLARE_COLLECTOR(t)                                                                      \
    extern const kx3_java_request kx3_##t##_request;
#include "collectors/kx3family.def"

// Defines a family member's collector: the frame with its table's request;
// no keys, so its set-up and tear-down only trace.
#define KX3_FAMILY_COLLECTOR(t)                                                                   \
    KX3_COLLECTOR_TRACE_POINTS(t)                                                                 \
    KX3_COLLECTOR_LIFETIME(t)                                                                     \
    KX3_COLLECTOR_NO_KEYS(t)                                                                      \
    void kx3_##t##_agent::TakeSample() {                                                          \
        kx3_TakeJavaSample<kx3_##t##_base, kx3_##t##_data_t>(*this, kx3_##t##_request, epbTakeSample); \
    }
