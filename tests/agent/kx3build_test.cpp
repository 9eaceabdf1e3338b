// The build-information record ctbld00.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "base/kx3build.h"

namespace {

// ctbld00 stores the record pointer through a non-null argument and returns the same record. A
// null argument is accepted and returns that same pointer again.
TEST(BuildInformation, RecordIsStoredAndReturned) {
    RAS1_BuildInfo* stored = nullptr;
    RAS1_BuildInfo* returned = ctbld00(&stored);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(stored, returned);
    EXPECT_EQ(ctbld00(nullptr), returned);
}

// The info array holds 18 strings at fixed positions. Entries 4/5 and 12/13 are equal pairs, and
// entries 3 and 6 are empty. The comments array holds 12 non-empty notes and ends with a null
// pointer at index 12.
TEST(BuildInformation, HoldsEighteenValuesAndTwelveNotes) {
    RAS1_BuildInfo* record = ctbld00(nullptr);
    ASSERT_EQ(record->numInfo, 18);
    ASSERT_EQ(record->numComments, 12);
    const char* const* info = record->info;
    EXPECT_TRUE(std::regex_match(info[0], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << info[0];
    EXPECT_TRUE(std::regex_match(info[1], std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2}"))) << info[1];
    EXPECT_STREQ(info[3], "");
    EXPECT_STREQ(info[4], info[5]);  // the platform name, twice
    EXPECT_STREQ(info[6], "");
    EXPECT_STREQ(info[12], info[13]);  // the short platform name, twice
    EXPECT_STREQ(info[14], "1");
    EXPECT_STREQ(info[15], "kx3");
    for (int i : {2, 4, 7, 8, 9, 10, 11, 12, 16, 17}) EXPECT_STRNE(info[i], "") << "information string " << i;
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(record->comments[i], nullptr) << "comment " << i;
        EXPECT_STRNE(record->comments[i], "") << "comment " << i;
    }
    EXPECT_EQ(record->comments[12], nullptr);
}

}  // namespace
