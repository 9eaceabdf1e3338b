// Trace conventions of the bridge: every traced function owns a trace point
// "epb" in unit kx3sjni and a local "level" from RAS1_Sync; flow events mark
// entry and every exit.
#pragma once

#include "agent/kx3build.h"
#include "ras1.h"

#define KX3_SJNI_UNIT "kx3sjni"

#define KX3_TRACE_ERROR(...)                                                    \
    do {                                                                        \
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, __VA_ARGS__);  \
    } while (0)

#define KX3_TRACE_DETAIL(...)                                                   \
    do {                                                                        \
        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, __VA_ARGS__); \
    } while (0)

// Writes the entry event at construction and an exit event when the scope
// ends; Return() records the value the function gives back.
class FlowTrace {
public:
    FlowTrace(RAS1_EPB& epb, unsigned level) : epb_(epb), on_((level & RAS1_LEVEL_FLOW) != 0) {
        if (on_) RAS1_Event(epb_, __LINE__, RAS1_EVENT_ENTRY);
    }
    ~FlowTrace() {
        if (on_ && !returned_) RAS1_Event(epb_, __LINE__, RAS1_EVENT_EXIT);
    }
    FlowTrace(const FlowTrace&) = delete;
    FlowTrace& operator=(const FlowTrace&) = delete;

    int Return(int value) {
        if (on_) RAS1_Event(epb_, __LINE__, RAS1_EVENT_EXIT_VALUE, value);
        returned_ = true;
        return value;
    }

private:
    RAS1_EPB& epb_;
    bool on_;
    bool returned_ = false;
};
