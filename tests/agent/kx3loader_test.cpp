// The table loader, in-process: affinities and the 38 tables in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "agent/kx3main.h"
#include "hoa.h"
#include "trace_capture.h"

namespace {

// ResetForTest before and after keeps registrations from other tests out of this one and out of
// later ones. LoadAgents must return 0, set three affinities in the listed order, and register 38
// tables in exactly this order.
TEST(LoadAgents, SetsTheThreeAffinitiesAndRegistersTheTablesInOrder) {
    hoa::ResetForTest();
    EXPECT_EQ(LoadAgents(), 0);
    EXPECT_EQ(hoa::Affinities(), (std::vector<std::string>{"0000000000010000000000000000000000000000000",
                                                           "0000000000000000000000000000000002000000000",
                                                           "AFF_FEAT_INTERNATIONALIZATION"}));
    EXPECT_EQ(hoa::TableNames(),
              (std::vector<std::string>{
                  "PCYAGTAGTP", "PCYAGTILST", "PCYAGTOTOT", "PCYAGTPROP", "PCYAGTSTAT", "PCYAGTITOP", "PCYGRPPROP",
                  "PCYGRPSTAT", "MESSAGELOG", "PCYPROP",    "PROPERTIES", "PCYSTATUS",  "CATTYPE",    "PCYAGTOTOH",
                  "PCYAGTITOH", "TRANNAME",   "TRANPROP",   "WRMAPP",     "WRMATREND",  "WRMTRAN",    "WRMTTREND",
                  "WRMWORST",   "WRMAPPREQ",  "WRMARTREND", "WRMTRANREQ", "WRMTRTREND", "WRMSERVER",  "WRMSTREND",
                  "WRMCLIENT",  "WRMCTREND",  "CATAPP",     "CATATREND",  "CATTRAN",    "CATTTREND",  "CATSERVER",
                  "CATSTREND",  "CATCLIENT",  "CATCTREND"}));
    // Each registered name must resolve to a TableManager whose application name is "KX3".
    for (const std::string& table : hoa::TableNames()) {
        TableManager* manager = hoa::FindTable(table);
        ASSERT_NE(manager, nullptr) << table;
        EXPECT_STREQ(manager->GetApplicationName(), "KX3") << table;
    }
    hoa::ResetForTest();
}

// The affinity strings: 43 characters with one digit set, then the feature.
TEST(LoadAgents, AffinityStringsHaveTheirDigitInPlace) {
    // Only the first two strings are checked here; the third, a feature name, is compared whole in
    // the test above.
    EXPECT_EQ(std::string(kx3_affinities[0]).size(), 43u);
    EXPECT_EQ(std::string(kx3_affinities[0]).find_first_not_of('0'), 11u);  // position 12
    EXPECT_EQ(kx3_affinities[0][11], '1');
    EXPECT_EQ(std::string(kx3_affinities[1]).size(), 43u);
    EXPECT_EQ(std::string(kx3_affinities[1]).find_first_not_of('0'), 33u);  // position 34
    EXPECT_EQ(kx3_affinities[1][33], '2');
}

// The framework needs the affinities before the first table registers: all
// three are set before any registration.
TEST(LoadAgents, SetsTheAffinitiesBeforeTheFirstTableRegisters) {
    // The "hoa=detail" trace keeps the framework's affinity and registration records. The trace
    // lives in its own block so capture ends before the reset.
    hoa::ResetForTest();
    std::vector<std::string> order;
    {
        TraceCapture trace("error,hoa=detail");
        ASSERT_EQ(LoadAgents(), 0);
        for (const std::string& message : trace.Messages()) {
            if (message.rfind("Affinity ", 0) == 0) order.push_back("affinity");
            else if (message.rfind("Registered table ", 0) == 0) order.push_back("table");
        }
    }
    hoa::ResetForTest();
    // Three affinity records plus 38 table records, with the first three being affinities.
    // Together with the count of 38 tables, this leaves no room for an affinity record after any
    // registration.
    ASSERT_EQ(order.size(), 3u + 38u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
              (std::vector<std::string>{"affinity", "affinity", "affinity"}));
    EXPECT_EQ(std::count(order.begin(), order.end(), "table"), 38);
}

}  // namespace
