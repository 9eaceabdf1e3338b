// The PROPERTIES collector with a real Java virtual machine: a test
// ManagementServerDetails, the real log worker's statistics and message
// texts, the agent's build information, host address and locale.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/kx3build.h"
#include "base/kx3settings.h"
#include "collectors/kx3pragt.h"
#include "host1.h"
#include "jni/kx3sjni.h"
#include "kx3javaside.h"
#include "kx3javatest.h"
#include "kx3svcrows.h"
#include "tables/kx3tables.h"
#include "trace_capture.h"

namespace {

using Row = kx3_properties_data_t;

constexpr int kValueWidth = 1024;
const std::vector<std::optional<std::string>> kServerRow = {
    "key", "mgmt.example.org", "6.4.2", "Halden Server", "RUNNING", "sqlite", "/data/product.db",
    "1260101120000000", "3", "7", "12", "40"};

// Texts of the agent's message bundle, as the Java side serves them.
std::string MessageText(const std::string& key) {
    // The bundle file is parsed once, on the first call, into a static map. Blank lines, lines
    // starting with '#' and lines without '=' are skipped. The key is the text before the first
    // '=' and the value is everything after it, untrimmed. A repeated key keeps its last value.
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> read;
        std::ifstream in(KX3_TEST_MESSAGES);
        std::string line;
        while (std::getline(in, line)) {
            const size_t equals = line.find('=');
            if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
            read[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return read;
    }();
    auto it = texts.find(key);
    // An unknown key fails the current test but still returns an empty string, so the comparison
    // that uses it goes on and shows the mismatch.
    EXPECT_NE(it, texts.end()) << key;
    return it == texts.end() ? "" : it->second;
}

// The text is printed into a 64-byte buffer and cut there if longer. With "%6.4f " and 0.5 the
// result is "0.5000 ", the same form the collector gives property 122.
std::string Formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Maps each row's property code to its value at full field width. If two rows share a code, the
// later row's value is kept.
std::map<int, std::string> ValuesByCode(const hoa::Sample& sample) {
    std::map<int, std::string> values;
    for (int i = 0; i < sample.count; ++i) {
        const Row row = RowAt<Row>(sample, i);
        values[row.property] = Text(row.value);
    }
    return values;
}

// Sets KX3_OSTR_URL to a known address after the base SetUp, and puts the saved text back before
// the base TearDown. savedUrl_ is as large as the global, so the copy cannot be cut short.
class Properties : public JavaCollectorTest {
protected:
    void SetUp() override {
        JavaCollectorTest::SetUp();
        std::snprintf(savedUrl_, sizeof savedUrl_, "%s", KX3_OSTR_URL);
        std::snprintf(KX3_OSTR_URL, sizeof KX3_OSTR_URL, "%s", "http://mgmt.example.org:9446/ostr/services/DAV");
    }
    void TearDown() override {
        std::snprintf(KX3_OSTR_URL, sizeof KX3_OSTR_URL, "%s", savedUrl_);
        JavaCollectorTest::TearDown();
    }
    // The scenario records every call the Java side receives and answers the server request with
    // kServerRow.
    static void ServerAnswers() { Scenario().RecordCalls().Row(kServerRow).Write(); }

private:
    char savedUrl_[sizeof KX3_OSTR_URL];
};

TEST_F(Properties, WithEverythingAvailableTwentyFiveRowsShowEveryProperty) {
    // Two requests at 0.5 seconds, no failure: these become property 120 ("2") and property 122
    // ("0.5000 ").
    ASSERT_TRUE(javaside::SetStatistics(2, 0.5, false));
    ServerAnswers();
    const hoa::Sample sample = SampleOnce("PROPERTIES");

    ASSERT_EQ(sample.count, kx3properties::kNumProperties);
    for (int p = 0; p < sample.count; ++p) {
        SCOPED_TRACE(p);
        const Row row = RowAt<Row>(sample, p);
        EXPECT_EQ(row.proporder, p);
        EXPECT_EQ(row.property, kx3properties::kPropertyList[p]);
        EXPECT_EQ(Text(row.originnode), Padded(HOA_GetOriginnode(), 32));
        // The sample time must be sixteen digits with a leading 1, the same form as the server's
        // timestamp cell.
        EXPECT_TRUE(std::regex_match(Text(row.sdate_time), std::regex("1[0-9]{15}"))) << Text(row.sdate_time);
    }

    RAS1_BuildInfo* build = nullptr;
    ctbld00(&build);
    ASSERT_NE(build, nullptr);
    // The build level joins build info entries 17, 16 and 14 as "<17>-<16>.<14>", matching
    // property 208.
    const std::string buildLevel = std::string(build->info[17]) + "-" + build->info[16] + "." + build->info[14];
    ASSERT_FALSE(javaside::DefaultDisplayName("Locale").empty());
    ASSERT_FALSE(javaside::DefaultDisplayName("TimeZone").empty());
    char address[kValueWidth];
    // The host address is cut before its mask, the same way the collector fills property 203.
    kx3properties::AddressWithoutMask(HOST1_GetAddress(), address, sizeof address);

    std::map<int, std::string> values = ValuesByCode(sample);
    const std::map<int, std::string> expected = {
        {101, "RUNNING"},
        {102, MessageText("KX31031I")},
        {103, "Halden Server"},
        {104, "mgmt.example.org"},
        {105, "6.4.2"},
        {106, "sqlite"},
        {107, "/data/product.db"},
        {108, "1260101120000000"},
        {120, "2"},
        {122, "0.5000 "},
        {125, "59"},  // agents 12 + relation maps 40 + policies 7
        {126, "12"},
        {130, "http://mgmt.example.org:9446/ostr/services/DAV"},
        {201, kx3_agent_name},
        {202, MessageText("KX31035I")},
        {203, address},
        {204, javaside::DefaultDisplayName("TimeZone")},
        {205, javaside::DefaultDisplayName("Locale")},
        {207, kx3_product_ver},
        {208, buildLevel},
        {220, std::to_string(RequestsCounted())},
        {222, Formatted("%6.4f ", static_cast<double>(SimpleJNI::global_agent_stats.GetAvgResponseTime()))},
    };
    // values[code] inserts an empty string for a missing code, so an absent property fails as a
    // mismatch with its padded text.
    for (const auto& [code, value] : expected) EXPECT_EQ(values[code], Padded(value, kValueWidth)) << code;
    // Volumes depend on the clock: a positive figure with four decimals.
    const std::regex volume(" *[0-9]+\\.[0-9]{4} +");
    EXPECT_TRUE(std::regex_match(values[121], volume)) << values[121];
    EXPECT_TRUE(std::regex_match(values[221], volume)) << values[221];
    // Only checked for being non-blank, since its text is not derived here.
    EXPECT_NE(values[206], std::string(kValueWidth, ' ')) << "the product's display name";
}

// calls[1] is left unchecked. The reads start at index 3, after the constructor, calls[1] and
// makeRequest.
TEST_F(Properties, TheServerIsAskedOnceAndItsResultIsNotCleared) {
    ASSERT_TRUE(javaside::SetStatistics(1, 0.2, false));
    ServerAnswers();
    ASSERT_EQ(SampleOnce("PROPERTIES").count, kx3properties::kNumProperties);
    const std::vector<std::string> calls = RecordedCalls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "construct ManagementServerDetails http://mgmt.example.org:9446/ostr/services/DAV " +
                            std::string(testsettings::kLogin) + " " + testsettings::kPassword);
    EXPECT_EQ(calls[2], "makeRequest");
    // Cells of row 0 only, in the order of the property list; no row count,
    // no clearing.
    const std::vector<std::string> reads(calls.begin() + 3, calls.end());
    // Eleven cell reads, all from row 0. The int reads of columns 10, 11 and 9 (12, 40, 7) add up
    // to property 125's "59", and the second read of column 10 gives property 126's "12".
    EXPECT_EQ(reads, (std::vector<std::string>{"string 0 4", "string 0 3", "string 0 1", "string 0 2", "string 0 5",
                                               "string 0 6", "string 0 7", "int 0 10", "int 0 11", "int 0 9",
                                               "int 0 10"}));
}

// Even when makeRequest fails, the request counter rises by exactly one.
TEST_F(Properties, WhenTheServerRequestFailsOnlyTheAgentsOwnPropertiesAreShown) {
    ASSERT_TRUE(javaside::SetStatistics(1, 0.2, false));
    Scenario().Row(kServerRow).Fail("makeRequest").Write();
    const int counted = RequestsCounted();
    const hoa::Sample sample = SampleOnce("PROPERTIES");
    EXPECT_EQ(RequestsCounted(), counted + 1);

    std::vector<int> orders, codes;
    for (int i = 0; i < sample.count; ++i) {
        orders.push_back(RowAt<Row>(sample, i).proporder);
        codes.push_back(RowAt<Row>(sample, i).property);
    }
    // Twelve rows remain: row 0 (property 102, link message) plus rows 14 to 24, which are the
    // agent's own properties, with their original order numbers kept.
    EXPECT_EQ(orders, (std::vector<int>{0, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(codes, (std::vector<int>{102, 202, 201, 203, 204, 205, 206, 207, 208, 220, 221, 222}));
    ASSERT_GE(sample.count, 1);
    EXPECT_EQ(Text(RowAt<Row>(sample, 0).value), Padded(MessageText("KX31030I"), kValueWidth));
}

// SetStatistics sets the log worker's request count, response time and failure flag. The expected
// key changes with the error count and the response time, and becomes KX31030I when the server
// request fails.
TEST_F(Properties, TheLinkMessageFollowsTheLogWorkersErrorsAndResponseTime) {
    struct Case {
        const char* name;
        int requests;
        double seconds;
        bool failed;
        bool serverFails;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"quick answers", 3, 1.0, false, false, "KX31031I"},
        {"slow answers", 2, 2.0, false, false, "KX31032I"},
        {"five errors", 5, 0.1, true, false, "KX31033I"},
        {"six errors", 6, 0.1, true, false, "KX31034I"},
        {"no server answer", 3, 1.0, false, true, "KX31030I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(javaside::SetStatistics(c.requests, c.seconds, c.failed));
        Scenario scenario;
        scenario.Row(kServerRow);
        if (c.serverFails) scenario.Fail("makeRequest");
        scenario.Write();
        const hoa::Sample sample = SampleOnce("PROPERTIES");
        // Twelve rows is the agent-only set shown when the server request fails.
        EXPECT_EQ(sample.count, c.serverFails ? 12 : kx3properties::kNumProperties);
        EXPECT_EQ(ValuesByCode(sample)[102], Padded(MessageText(c.key), kValueWidth));
    }
}

// g_failNextBridge makes the next bridge lookup fail and is cleared once that lookup happens.
// Checking that it is false proves the sample asked for the bridge.
TEST_F(Properties, WithoutABridgeOrAServerClassNoRowsAreShownAndNothingIsCounted) {
    ServerAnswers();
    TraceCapture trace("error");
    const int counted = RequestsCounted();
    g_failNextBridge = true;
    EXPECT_EQ(SampleOnce("PROPERTIES").count, 0);
    EXPECT_FALSE(g_failNextBridge) << "the bridge was asked for";
    EXPECT_EQ(trace.Texts("kx3pragt", "TakeSample"), std::vector<std::string>{"Error: getThreadInstance failed."});

    // A constructor that throws also yields no rows. Across both failures the request counter
    // stays where it was.
    Scenario().Row(kServerRow).Throw("construct").Write();
    EXPECT_EQ(SampleOnce("PROPERTIES").count, 0);
    EXPECT_EQ(RequestsCounted(), counted);
}

// Disabled in a run of all tests: CMakeLists.txt runs it in a process of its
// own, so that the agent has served no other request.
class PropertiesOnAFreshAgent : public Properties {};

// Must run in a process of its own: the first sample counts itself, so property 220 reads "1".
TEST_F(PropertiesOnAFreshAgent, DISABLED_TheFirstSampleCountsItselfAsTheAgentsFirstRequest) {
    ASSERT_EQ(RequestsCounted(), 0) << "run this test alone";
    ASSERT_TRUE(javaside::SetStatistics(1, 0.2, false));
    ServerAnswers();
    EXPECT_EQ(ValuesByCode(SampleOnce("PROPERTIES"))[220], Padded("1", kValueWidth));
}

}  // namespace
