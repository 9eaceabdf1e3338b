// The CATTYPE collector with a real Java virtual machine and a test
// GetAllCategoryType: one row per category type, the frame's failures; its
// text without a bridge is kx3nobridge_test's.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kx3javatest.h"
#include "kx3svcrows.h"
#include "tables/kx3tables.h"
#include "trace_capture.h"

namespace {

using Row = kx3_cattype_data_t;

// Adds nothing to JavaCollectorTest; the tests run against the test GetAllCategoryType class it
// provides.
class CategoryTypes : public JavaCollectorTest {};

// Longer than the 128-character categtype column, so the row shows the cut.
const std::string kLongType(200, 'L');

// Each result row becomes one row from its column 1. The text is padded or cut to 128 characters,
// a null cell gives blanks, and the request is counted once.
TEST_F(CategoryTypes, EachCategoryTypeIsOneRowFromColumnOne) {
    Scenario()
        .RecordCalls()
        .Row({"7", "Web Applications"})
        .Row({"8", kLongType})
        .Row({"9", std::nullopt})
        .Write();
    const int counted = RequestsCounted();
    const hoa::Sample sample = SampleOnce("CATTYPE");

    ASSERT_EQ(sample.count, 3);
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).categtype), Padded("Web Applications", 128));
    EXPECT_EQ(Text(RowAt<Row>(sample, 1).categtype), kLongType.substr(0, 128));
    EXPECT_EQ(Text(RowAt<Row>(sample, 2).categtype), std::string(128, ' ')) << "a null cell is blanks";
    for (int i = 0; i < sample.count; ++i) {
        EXPECT_EQ(Text(RowAt<Row>(sample, i).originnode), Padded(HOA_GetOriginnode(), 32));
        // The sample time is a 16-character text made only of digits.
        EXPECT_EQ(Text(RowAt<Row>(sample, i).sdate_time).size(), 16u);
        EXPECT_EQ(Text(RowAt<Row>(sample, i).sdate_time).find_first_not_of("0123456789"), std::string::npos);
    }
    EXPECT_EQ(RequestsCounted(), counted + 1);
    // No set-up call between the key store and the request.
    EXPECT_EQ(RecordedCalls(),
              (std::vector<std::string>{
                  "construct GetAllCategoryType  " + std::string(testsettings::kLogin) + " " + testsettings::kPassword,
                  std::string("setupJKS ") + testsettings::kKeyStore + " " + testsettings::kKeyStorePassword,
                  "makeRequest", "getNumberRows", "string 0 1", "string 1 1", "string 2 1", "cleardataList"}));
}

// With no rows the request is not counted and cleardataList is never called.
TEST_F(CategoryTypes, NoCategoryTypesGiveNoRowsAndAreNotCounted) {
    Scenario().RecordCalls().Write();
    const int counted = RequestsCounted();
    EXPECT_EQ(SampleOnce("CATTYPE").count, 0);
    EXPECT_EQ(RequestsCounted(), counted);
    EXPECT_EQ(RecordedCalls().back(), "getNumberRows") << "nothing to clear";
}

}  // namespace
