// What the keyed policy and transaction collectors do with their keys: a
// missing required key refuses the request with its own text and level, the
// key line names every key at its level, and a failed setFilters ends the
// sample only where the collector looks at it. What each traces without a
// bridge is kx3nobridge_test's, for every collector on the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/kx3settings.h"
#include "kx3policytest.h"
#include "trace_capture.h"

namespace {

class KeyedCollectors : public JavaCollectorTest {};

// The value every request gives for a key column; the collectors hold it
// without the trailing blanks.
std::string KeyValue(const std::string& column) {
    // Column values for the keys. Any other column gets a 16-character timestamp value.
    if (column == "PCYGRPNAME") return "Web shop";
    if (column == "PCYGRPID") return "G-17";
    if (column == "PCYID") return "P-3";
    if (column == "PCYNAME") return "Checkout";
    if (column == "RELMAPID") return "R-9";
    if (column == "AGTNAME") return "agent-a";
    if (column == "AGTID") return "A-1";
    if (column == "INSTROOTID") return "I-5";
    return "1260101000000000";  // TIMESTAMP
}

// One keyed collector. required lists its key columns, and the two level fields name trace levels
// such as "error", "row" or "detail".
struct KeyedCase {
    std::string table;
    std::string unit;
    std::vector<std::string> required;  // key columns
    std::string missingText;
    std::string missingLevel;  // trace level name
    // The exact text traced under TakeSample. Spacing, casing and trailing blanks differ by
    // collector and are compared as they stand.
    std::string keyLine;
    std::string keyLineLevel;
    // True when a failing setFilters stops the sample right after that call, before makeRequest.
    bool setFiltersEndsTheSample;
};

const char* const kMissing = "Error: Missing arguments";

// The hoursToShow values in the PCYAGTOTOT, PCYAGTAGTP and PCYAGTILST lines come from
// HoursSettings. PCYAGTOTOT refuses with its own text at row level.
std::vector<KeyedCase> KeyedCases() {
    return {
        {"PCYGRPPROP", "kx3gpagt", {"PCYGRPID"}, kMissing, "error", "PolicyGroupIdKey <G-17> ", "row", false},
        {"PCYSTATUS", "kx3stagt", {"PCYGRPNAME", "PCYGRPID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> ", "row", true},
        {"PCYPROP", "kx3ppagt", {"PCYGRPNAME", "PCYGRPID", "PCYID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> ", "row", false},
        {"PCYAGTSTAT", "kx3asagt", {"PCYGRPNAME", "PCYGRPID", "PCYID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> ", "row", true},
        {"PCYAGTPROP", "kx3apagt", {"PCYGRPNAME", "PCYGRPID", "PCYID", "AGTID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> AgentIdKey<A-1>", "detail", false},
        {"PCYAGTOTOT", "kx3aoagt", {"PCYGRPNAME", "PCYGRPID", "PCYID", "PCYNAME", "RELMAPID", "AGTNAME"},
         "PolicyKey(s) missing..., request denied", "row",
         "PolicyGroupNameKey<Web shop> PolicyGroupIdKey<G-17> PolicyNameKey<Checkout> PolicyIdKey<P-3> "
         "relationMapIdKey<R-9> agentNameKey<agent-a> hoursToShow=24",
         "row", false},
        {"PCYAGTAGTP", "kx3agagt", {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID", "AGTNAME", "RELMAPID"}, kMissing,
         "error",
         "PolicyGroupNameKey<Web shop> PolicyGroupIdKey<G-17> PolicyNameKey<Checkout> PolicyIdKey<P-3> "
         "agentNameKey<agent-a> relMapIdKey<R-9> hoursToShow=24",
         "row", false},
        {"PCYAGTILST", "kx3alagt", {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID", "RELMAPID"}, kMissing, "error",
         "PolicyGroupNameKey<Web shop> PolicyGroupIdKey<G-17> PolicyNameKey<Checkout> PolicyIdKey<P-3> "
         "relationMapIdKey<R-9> hoursToShow=6",
         "row", false},
        {"PCYAGTITOP", "kx3atagt", {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID", "RELMAPID", "INSTROOTID"}, kMissing,
         "error",
         "PolicyGroupNameKey<Web shop> PolicyGroupIdKey<G-17> PolicyNameKey<Checkout> PolicyIdKey<P-3> "
         "relMapIdKey<R-9> instanceRootIdKey<I-5>",
         "row", false},
        {"TRANNAME", "kx3tnagt", {"PCYGRPNAME", "PCYGRPID", "PCYID", "AGTID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> AgentIdKey <A-1> ", "row", true},
        {"TRANPROP", "kx3tpagt", {"PCYGRPNAME", "PCYGRPID", "PCYID", "RELMAPID", "AGTID"}, kMissing, "error",
         "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> AgentIdKey <A-1> relMapIdKey<R-9>",
         "detail", false},
    };
}

// Every column gets an EQ condition whose value has two trailing blanks, so every case also checks
// trimming. leftOut drops one column to make it missing, and the default "" drops none.
std::vector<hoa::Condition> Conditions(const std::vector<std::string>& columns, const std::string& leftOut = "") {
    std::vector<hoa::Condition> where;
    for (const std::string& column : columns)
        if (column != leftOut) where.push_back({column, INTF_EQ, KeyValue(column) + "  "});
    return where;
}

// Every trace level of the unit but one.
std::string AllBut(const std::string& unit, const std::string& level) {
    std::string levels;
    for (const char* name : {"error", "flow", "detail", "row"})
        if (level != name) levels += (levels.empty() ? "" : "+") + std::string(name);
    return "error," + unit + "=" + levels;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

// Fixes the two hour settings at 24 and 6 for as long as it lives, so the key lines with
// hoursToShow do not depend on configuration. Its destructor restores the earlier values for later
// tests.
class HoursSettings {
public:
    HoursSettings() : otot_(KX3_OTOT_Hours), instances_(KX3_InstanceOT_Hours) {
        KX3_OTOT_Hours = 24;
        KX3_InstanceOT_Hours = 6;
    }
    ~HoursSettings() {
        KX3_OTOT_Hours = otot_;
        KX3_InstanceOT_Hours = instances_;
    }

private:
    int32_t otot_, instances_;
};

TEST_F(KeyedCollectors, AMissingRequiredKeyRefusesTheRequestWithoutAskingJavaOrCounting) {
    for (const KeyedCase& c : KeyedCases()) {
        for (const std::string& missing : c.required) {
            SCOPED_TRACE(c.table + " without " + missing);
            // Java would return two rows, so a count of 0 can only come from the refusal.
            MappedRows(2, 33).Write();
            const int counted = RequestsCounted();
            {
                // With every level on, the refusal text is the only line between Entry and Exit.
                TraceCapture trace(("error," + c.unit + "=all").c_str());
                EXPECT_EQ(SampleOnce(c.table, Conditions(c.required, missing)).count, 0);
                EXPECT_EQ(trace.Texts(c.unit, "TakeSample"), (std::vector<std::string>{"Entry", c.missingText, "Exit"}));
            }
            {
                // With every level except the case's own level, the text must vanish, which pins
                // it to that level.
                TraceCapture trace(AllBut(c.unit, c.missingLevel).c_str());
                EXPECT_EQ(SampleOnce(c.table, Conditions(c.required, missing)).count, 0);
                EXPECT_FALSE(Contains(trace.Texts(c.unit, "TakeSample"), c.missingText)) << "its level is "
                                                                                         << c.missingLevel;
            }
            // Neither sample may reach Java or be counted.
            EXPECT_TRUE(RecordedCalls().empty());
            EXPECT_EQ(RequestsCounted(), counted);
        }
    }
}

TEST_F(KeyedCollectors, TheKeyLineNamesEveryKeyAtItsLevel) {
    HoursSettings hours;
    for (const KeyedCase& c : KeyedCases()) {
        SCOPED_TRACE(c.table);
        // Java returns no rows, so only the key line and the flow lines are traced.
        Scenario().Count(0).Write();
        {
            // Only the key line's level is on, so there is no Entry or Exit. The key line must be
            // the only TakeSample text.
            TraceCapture trace(("error," + c.unit + "=" + c.keyLineLevel).c_str());
            SampleOnce(c.table, Conditions(c.required));
            EXPECT_EQ(trace.Texts(c.unit, "TakeSample"), std::vector<std::string>{c.keyLine});
        }
        {
            TraceCapture trace(AllBut(c.unit, c.keyLineLevel).c_str());
            SampleOnce(c.table, Conditions(c.required));
            EXPECT_FALSE(Contains(trace.Texts(c.unit, "TakeSample"), c.keyLine)) << "its level is " << c.keyLineLevel;
        }
    }
}

TEST_F(KeyedCollectors, AFailedSetFiltersEndsTheSampleOnlyWhereTheCollectorLooksAtIt) {
    for (const KeyedCase& c : KeyedCases()) {
        SCOPED_TRACE(c.table);
        // One mapped row, with setFilters set to throw.
        MappedRows(1, 33).Throw("setFilters").Write();
        const int counted = RequestsCounted();
        SampleOnce(c.table, Conditions(c.required));
        const std::vector<std::string> calls = RecordedCalls();
        if (c.setFiltersEndsTheSample) {
            // The two construction calls, then setFilters as the third and last call, with nothing
            // counted.
            ASSERT_EQ(calls.size(), 3u);
            EXPECT_EQ(calls[2].compare(0, 11, "setFilters "), 0) << calls[2];
            EXPECT_EQ(RequestsCounted(), counted);
        } else {
            EXPECT_TRUE(Contains(calls, "makeRequest"));
            EXPECT_EQ(calls.back(), "cleardataList");
            // The others go on to makeRequest and end with cleardataList. Each is counted once,
            // except PCYAGTAGTP, which is not counted.
            EXPECT_EQ(RequestsCounted(), counted + (c.table == "PCYAGTAGTP" ? 0 : 1));
        }
    }
}

TEST_F(KeyedCollectors, ALaterConditionOnAKeyColumnReplacesTheEarlierOneAndOtherColumnsAreNoKeys) {
    // The PCYGRPID condition NE "old" comes first, so the later "G-17  " must replace it. The
    // STATUS condition must not count as a key.
    std::vector<hoa::Condition> where = Conditions({"PCYGRPNAME", "PCYGRPID"});
    where.insert(where.begin(), {"PCYGRPID", INTF_NE, "old"});
    where.push_back({"STATUS", INTF_NE, "x"});
    MappedRows(1, 27).Write();
    SampleOnce("PCYSTATUS", where);
    const std::vector<std::string> calls = RecordedCalls();
    ASSERT_GE(calls.size(), 3u);
    // PCYSTATUS passes only the group id to setFilters, trimmed, and not the group name.
    EXPECT_EQ(calls[2], "setFilters <G-17>");
}

TEST_F(KeyedCollectors, AKeyOfBlanksIsAnEmptyKeyAndCountsAsPresent) {
    MappedRows(1, 27).Write();
    // The name is all blanks and the id is blanks with NE. Both trim to empty keys and count as
    // present.
    SampleOnce("PCYSTATUS", {{"PCYGRPNAME", INTF_EQ, "    "}, {"PCYGRPID", INTF_NE, "   "}});
    const std::vector<std::string> calls = RecordedCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[2], "setFilters <>");
    // The empty id reaches setFilters, and the sample goes on to makeRequest.
    EXPECT_EQ(calls[3], "makeRequest");
}

}  // namespace
