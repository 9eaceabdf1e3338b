// The PROPERTIES collector's rules that need no virtual machine: which
// message describes the link, and the host address without its mask.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collectors/kx3pragt.h"

namespace {

// An invalid state always gives KX31030I. Zero errors gives KX31031I up to 1.5 seconds inclusive
// and KX31032I above it, as the 1.5 and 1.5001 cases show. One to five errors give KX31033I, and
// six or more, or a negative count, give KX31034I.
TEST(PropertiesRules, TheLinkMessageFollowsTheLogWorkersFigures) {
    struct Case {
        bool valid;
        int errorCt;
        double avgResponseTime;
        const char* key;
    };
    const std::vector<Case> cases = {
        {false, 0, 0.1, "KX31030I"}, {false, 9, 9.0, "KX31030I"},  {true, 0, 0.0, "KX31031I"},
        {true, 0, 1.5, "KX31031I"},  {true, 0, 1.5001, "KX31032I"}, {true, 1, 0.1, "KX31033I"},
        {true, 5, 9.0, "KX31033I"},  {true, 6, 0.1, "KX31034I"},   {true, 1000, 0.1, "KX31034I"},
        {true, -1, 0.1, "KX31034I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valid) + " " + std::to_string(c.errorCt) + " " + std::to_string(c.avgResponseTime));
        EXPECT_STREQ(kx3properties::LinkMessageKey(c.valid, c.errorCt, c.avgResponseTime), c.key);
    }
}

// The address ends at the first "<NM>". A "<NM>" at the very start is kept as it is, and null or
// empty input gives an empty string.
TEST(PropertiesRules, TheHostAddressEndsBeforeItsMask) {
    struct Case {
        const char* address;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"192.168.4.20<NM>255.255.255.0", "192.168.4.20"},
        {"192.168.4.20<NM>255.255.255.0<NM>more", "192.168.4.20"},
        {"192.168.4.20", "192.168.4.20"},
        {"<NM>255.255.255.0", "<NM>255.255.255.0"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(null)");
        char out[64];
        // The buffer is filled with 'z' first, so a missing terminator shows up as trailing 'z's.
        std::memset(out, 'z', sizeof out);
        kx3properties::AddressWithoutMask(c.address, out, sizeof out);
        EXPECT_STREQ(out, c.shown);
    }
}

// A 17-byte buffer holds 16 address bytes plus the terminator, so only the first 16 '7's are kept.
TEST(PropertiesRules, AnAddressLongerThanTheBufferIsCutAndTerminated) {
    const std::string address = std::string(40, '7') + "<NM>255.0.0.0";
    char out[17];
    kx3properties::AddressWithoutMask(address.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(16, '7'));
}

}  // namespace
