// A trace point's flow events held by a scope: the entry event when the
// guard is made, an exit event when its scope ends, on every path out, so
// that an early return cannot miss its exit. Return() records the value the
// function gives back instead.
#pragma once

#include "ras1.h"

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
        if (on_ && !returned_) RAS1_Event(epb_, __LINE__, RAS1_EVENT_EXIT_VALUE, value);
        returned_ = true;
        return value;
    }

private:
    RAS1_EPB& epb_;
    bool on_;
    bool returned_ = false;
};
