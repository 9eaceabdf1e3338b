// What the keyed collectors share: their key members are one array keys_,
// key k supplied by the request's conditions on one filter column, in
// declaration order; each declares enum Key {..., NumKeys} and the accessor
// Key(index).
#pragma once

#include "collectors/kx3collector.h"
#include "collectors/kx3keys.h"

// The row object's key number index, for the frame's Key cells.
template <class Agent>
const char* kx3_KeyOf(const cthoa& row, int index) {
    return static_cast<const Agent&>(row).Key(index);
}

// TakeSampleConstructor and TakeSampleDestructor of a keyed collector whose
// keys are supplied by the columns keyColumns. takeHours is the statement
// that sets the hours member before the conditions are read, or (void)0.
#define KX3_KEYED_COLLECTOR_KEYS(t, keyColumns, takeHours)                                        \
    static_assert(sizeof keyColumns / sizeof keyColumns[0] == kx3_##t##_agent::NumKeys,           \
                  "one filter column per key");                                                   \
    int kx3_##t##_agent::TakeSampleConstructor() {                                                \
        unsigned level = RAS1_Sync(epbTakeSampleConstructor);                                     \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_ENTRY); \
        takeHours;                                                                                \
        kx3keys::Take(*this, keyColumns, keys_, NumKeys, epbTakeSampleConstructor);               \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_EXIT); \
        return 0;                                                                                 \
    }                                                                                             \
    void kx3_##t##_agent::TakeSampleDestructor() {                                                \
        unsigned level = RAS1_Sync(epbTakeSampleDestructor);                                      \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_ENTRY); \
        kx3keys::Release(keys_, NumKeys);                                                         \
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_EXIT); \
    }
