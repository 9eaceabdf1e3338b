// What the agent tells the framework about itself.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "hoa.h"

namespace {

// "6.4.0" -> "06.40.00": version, release and modification, fix pack.
std::string ExpectedVersionText(const std::string& projectVersion) {
    // sscanf leaves any missing part at 0, so "6.4.0" gives tweak 0. Minor and patch are printed
    // as one digit each next to each other: 6, 4, 0, 0 becomes "06.40.00".
    int major = 0, minor = 0, patch = 0, tweak = 0;
    std::sscanf(projectVersion.c_str(), "%d.%d.%d.%d", &major, &minor, &patch, &tweak);
    char text[16];
    std::snprintf(text, sizeof text, "%02d.%d%d.%02d", major, minor, patch, tweak);
    return text;
}

TEST(Version, ProductX3HasTheProjectVersion) {
    EXPECT_EQ("06.40.00", ExpectedVersionText("6.4.0"));
    // Ten bytes hold the 8-character text plus its terminator.
    char buffer[10] = {};
    EXPECT_EQ(0, HOA_SetVersionUsingProduct("X3", buffer, sizeof buffer));
    EXPECT_EQ(ExpectedVersionText(KX3_PROJECT_VERSION), buffer);
}

TEST(Version, UnknownProductOrSmallBufferGivesEmptyTextAndFailure) {
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_NE(0, HOA_SetVersionUsingProduct("Q9", buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
    std::memset(buffer, 'x', sizeof buffer);
    // With size 8 there is no room for the terminator, so the call fails and leaves the buffer
    // empty.
    EXPECT_NE(0, HOA_SetVersionUsingProduct("X3", buffer, 8));
    EXPECT_STREQ("", buffer);
    EXPECT_NE(0, HOA_SetVersionUsingProduct(nullptr, buffer, sizeof buffer));
    EXPECT_NE(0, HOA_SetVersionUsingProduct("X3", nullptr, 10));
}

// The values are read back exactly as they were set, affinities in the order of the calls, and
// ResetForTest clears them.
TEST(Identity, SettersStoreWhatTheyGetAndAffinitiesKeepTheirOrder) {
    hoa::ResetForTest();
    HOA_SetSubsystemId("Primary");
    HOA_SetNodeType("X3");
    HOA_SetHostname("myhost");
    HOA_SetAffinity("0000000000010000000000000000000000000000000");
    HOA_SetAffinity("AFF_FEAT_INTERNATIONALIZATION");
    EXPECT_EQ("Primary", hoa::SubsystemId());
    EXPECT_EQ("X3", hoa::NodeType());
    EXPECT_EQ("myhost", hoa::Hostname());
    EXPECT_EQ((std::vector<std::string>{"0000000000010000000000000000000000000000000", "AFF_FEAT_INTERNATIONALIZATION"}),
              hoa::Affinities());
    hoa::ResetForTest();
    EXPECT_TRUE(hoa::Affinities().empty());
}

// The first call fixes the text "host:nodetype". Later calls return the same pointer and text,
// even after the hostname changes.
TEST(Identity, OriginnodeIsHostAndNodeTypeAndStable) {
    HOA_SetHostname("myhost");
    HOA_SetNodeType("X3");
    const char* origin = HOA_GetOriginnode();
    EXPECT_STREQ("myhost:X3", origin);
    HOA_SetHostname("otherhost");
    EXPECT_EQ(origin, HOA_GetOriginnode());
    EXPECT_STREQ("myhost:X3", HOA_GetOriginnode());
}

// This runs in a child process. The previous test shows the origin node stays fixed once it has
// been read, so only a process that has not read it yet can show the cut. The 41-character
// hostname is cut to 32 characters, which leaves no room for ":X3".
TEST(IdentityDeathTest, OriginnodeIsCutTo32Characters) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HOA_SetHostname("a-very-long-host-name-of-forty-characters");
            HOA_SetNodeType("X3");
            const char* origin = HOA_GetOriginnode();
            std::exit(std::strcmp(origin, "a-very-long-host-name-of-forty-c") == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
