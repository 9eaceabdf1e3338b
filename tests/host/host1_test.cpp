// Host utilities: the choice and shape of the host address, and the host
// name copy that never writes past the caller's size.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host1.h"
#include "hostsys.h"

namespace {

using kx3host::hostsys::Ipv4Interface;

// Builds one interface entry from its address, mask and the up and loopback flags, so each row of
// the case table reads as a short list of interfaces.
Ipv4Interface Interface(const char* address, const char* mask, bool up, bool loopback) {
    Ipv4Interface item;
    item.address = address;
    item.netmask = mask;
    item.up = up;
    item.loopback = loopback;
    return item;
}

// One row: a label streamed into failure messages, the interfaces in the order a system listing
// would give them, and the exact string SelectAddress must return.
struct AddressCase {
    const char* name;
    std::vector<Ipv4Interface> interfaces;
    const char* expected;
};

TEST(Host1Address, SelectsTheFirstUpNonLoopbackElseLoopbackElseNothing) {
    const Ipv4Interface lo = Interface("127.0.0.1", "255.0.0.0", true, true);
    const Ipv4Interface eth = Interface("10.1.2.3", "255.255.0.0", true, false);
    const Ipv4Interface wlan = Interface("192.168.0.7", "255.255.255.0", true, false);
    const Ipv4Interface down = Interface("172.16.0.9", "255.240.0.0", false, false);
    const Ipv4Interface noMask = Interface("10.9.9.9", "", true, false);
    const AddressCase cases[] = {
        {"loopback listed first", {lo, eth}, "10.1.2.3<NM>255.255.0.0"},
        {"first of two", {wlan, eth}, "192.168.0.7<NM>255.255.255.0"},
        {"down interface skipped", {down, lo, eth}, "10.1.2.3<NM>255.255.0.0"},
        {"only loopback", {lo}, "127.0.0.1<NM>255.0.0.0"},
        {"down and loopback", {down, lo}, "127.0.0.1<NM>255.0.0.0"},
        {"mask unknown", {noMask}, "10.9.9.9"},
        {"only down", {down}, ""},
        {"none", {}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(host1::SelectAddress(c.interfaces), c.expected) << c.name;
}

TEST(Host1Address, RealAddressHasTheExpectedShapeAndIsStable) {
    const char* address = HOST1_GetAddress();
    ASSERT_NE(address, nullptr) << "this machine has at least a loopback interface";
    // Dotted quad, optionally followed by "<NM>" and a second dotted quad; parts are one to three
    // digits, so this checks shape, not that each part is at most 255.
    const std::regex shape(R"(^\d{1,3}(\.\d{1,3}){3}(<NM>\d{1,3}(\.\d{1,3}){3})?$)");
    EXPECT_TRUE(std::regex_match(address, shape)) << address;

    // Agreement holds only while the interface list stays the same between the two reads.
    std::vector<Ipv4Interface> interfaces;
    ASSERT_TRUE(kx3host::hostsys::ListIpv4Interfaces(&interfaces));
    EXPECT_EQ(address, host1::SelectAddress(interfaces));

    // Eight threads call at once. EXPECT_EQ on const char* compares pointers, so each call must
    // return the very same buffer as the first call.
    std::vector<const char*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = HOST1_GetAddress(); });
    for (auto& thread : threads) thread.join();
    for (const char* other : seen) EXPECT_EQ(other, address);
}

// Name has 16 characters. Size 10 copies "host.examp" with no terminator; size 16 copies all 16,
// still without one; size 17 or more adds a single '\0' after the 16; sizes 0 and -1 write
// nothing. Every byte outside the copied ones (plus that '\0') must still be '#'.
TEST(Host1Name, CopyCutsAtSizeAndTerminatesOnlyWhenItFits) {
    const std::string name = "host.example.org";  // 16 characters
    for (int size = -1; size <= 20; ++size) {
        char buffer[32];
        // The '#' fill and the 4-byte offset into the buffer expose any write before the start or
        // beyond the allowed bytes.
        std::memset(buffer, '#', sizeof buffer);
        host1::CopyHostName(name, buffer + 4, size);
        size_t copied = size <= 0 ? 0 : std::min<size_t>(name.size(), static_cast<size_t>(size));
        EXPECT_EQ(std::string(buffer + 4, copied), name.substr(0, copied)) << size;
        size_t touched = copied + (size > 0 && copied < static_cast<size_t>(size) ? 1 : 0);
        if (touched > copied) {
            EXPECT_EQ(buffer[4 + copied], '\0') << size;
        }
        for (size_t i = 0; i < sizeof buffer; ++i) {
            if (i < 4 || i >= 4 + touched) {
                EXPECT_EQ(buffer[i], '#') << "size " << size << " byte " << i;
            }
        }
    }
    // A null buffer with a positive size must return without writing.
    host1::CopyHostName(name, nullptr, 10);  // nothing to write into: no crash
}

// The expected text is the canonical name when one resolves, else the plain local host name.
TEST(Host1Name, DetermineLocalHostNeverWritesPastSize) {
    std::string hostName;
    ASSERT_TRUE(kx3host::hostsys::LocalHostName(&hostName));
    std::string expected = hostName;
    std::string canonical;
    if (kx3host::hostsys::CanonicalHostName(hostName, &canonical)) expected = canonical;

    // Sizes cluster around the name length: one short, exact, one over. If the name is empty, the
    // first of these is -1 and is skipped below.
    const int sizes[] = {0, 1, 2, static_cast<int>(expected.size()) - 1, static_cast<int>(expected.size()),
                         static_cast<int>(expected.size()) + 1, 64};
    for (int size : sizes) {
        if (size < 0) continue;
        std::vector<char> buffer(static_cast<size_t>(size) + 16, '#');
        // The first size bytes are blanks and the next 16 are '#', so the checks below can tell a
        // terminator from untouched bytes inside size and from writes past it.
        std::memset(buffer.data(), ' ', static_cast<size_t>(size));
        DetermineLocalHost(buffer.data(), size);
        size_t copied = std::min(expected.size(), static_cast<size_t>(size));
        EXPECT_EQ(std::string(buffer.data(), copied), expected.substr(0, copied)) << size;
        if (copied < static_cast<size_t>(size)) {
            EXPECT_EQ(buffer[copied], '\0') << size;
            // Bytes after the terminator but inside size stay blank: only the name and one '\0'
            // are written.
            for (size_t i = copied + 1; i < static_cast<size_t>(size); ++i) EXPECT_EQ(buffer[i], ' ') << size;
        }
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << "size " << size << " wrote byte " << i;
    }
    DetermineLocalHost(nullptr, 64);
}

}  // namespace
