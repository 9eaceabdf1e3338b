// Fields that the policy rows derive from others, without a virtual machine.
#include <gtest/gtest.h>

#include <climits>

#include "collectors/kx3policyrow.h"

namespace {

// kx3_AgentsUnavailable gives 100 minus the available count and 0 from 100 up. For example, 75
// gives 25 and -1 gives 101.
TEST(AgentsUnavailable, IsTheRestTo100AndNothingFrom100Up) {
    const struct {
        int32_t available;
        int32_t unavailable;
    } cases[] = {
        {75, 25}, {99, 1}, {0, 100}, {100, 0}, {120, 0}, {INT32_MAX, 0}, {-1, 101}, {INT32_MIN + 100, INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(kx3_AgentsUnavailable(c.available), c.unavailable) << c.available;
}

// 100 - (-(INT32_MAX - 101)) is INT32_MAX - 1. Anything lower would pass INT32_MAX, and the result
// stays at INT32_MAX instead.
TEST(AgentsUnavailable, AValueFarBelowZeroStaysWithinRangeRatherThanOverflowing) {
    EXPECT_EQ(kx3_AgentsUnavailable(INT32_MIN), INT32_MAX);
    EXPECT_EQ(kx3_AgentsUnavailable(INT32_MIN + 101), INT32_MAX);
    EXPECT_EQ(kx3_AgentsUnavailable(-(INT32_MAX - 100)), INT32_MAX);
    EXPECT_EQ(kx3_AgentsUnavailable(-(INT32_MAX - 101)), INT32_MAX - 1);
}

}  // namespace
