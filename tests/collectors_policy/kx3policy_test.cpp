// The policy-group and policy collectors (PCYGRPSTAT, PCYGRPPROP, PCYSTATUS,
// PCYPROP) against test data-access classes in a real Java virtual machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collectors/kx3collectors.h"
#include "jni/kx3sjni.h"
#include "kx3policytest.h"
#include "trace_capture.h"

namespace {

class PolicyCollectors : public JavaCollectorTest {};

// Gives the result column and the kind of read for each PCYGRPSTAT column. The expected read calls
// below are built from this list through ReadsOf.
const std::vector<FieldSource> kGroupStatusFields = {
    FromText("pcygrpname", 1), FromText("pcygrpid", 2),   FromText("statusdisp", 3), FromText("status", 4),
    FromText("tmlastupld", 5), FromText("tmlastevt", 6),  FromText("categtype", 18), FromText("avastdisp", 19),
    FromText("avastatus", 20), FromInt("agtava", 7),      FromInt("avavioevts", 8),  FromInt("avavioltns", 9),
    FromInt("perfvltn", 10),   FromInt("perfvltnev", 11), FromInt("totaltrans", 12), FromInt("violpcys", 13),
    FromInt("totalpcys", 14),  FromInt("numhrs", 15),     FromInt("agton", 16),      FromInt("agttot", 17),
    FromInt("pctmv", 21),      FromInt("pcttranava", 22), FromInt("pctthrvl", 23),   FromInt("categid", 24),
};

// The two group columns come from the request's keys and are given already trimmed. Every other
// column comes from a result column.
std::vector<FieldSource> PolicyStatusFields(const std::string& groupName, const std::string& groupId) {
    return {FromKey("pcygrpname", groupName), FromKey("pcygrpid", groupId),
            FromText("pcyid", 1),             FromText("pcyname", 2),
            FromText("status", 3),            FromText("statusdisp", 4),
            FromText("pcytype", 5),           FromText("agtgrp", 6),
            FromText("tmlastevt", 7),         FromText("threshold", 8),
            FromText("tmlastupld", 9),        FromText("avastdisp", 23),
            FromText("avastatus", 24),        FromInt("numagts", 10),
            FromInt("agtava", 11),            FromInt("avgresptim", 12),
            FromInt("maxresptim", 13),        FromInt("minresptim", 14),
            FromInt("perfvltnev", 15),        FromInt("avavioevts", 16),
            FromInt("totaltrans", 17),        FromInt("perfvltn", 18),
            FromInt("avavioltns", 19),        FromInt("duration", 20),
            FromInt("numhrs", 21),            FromInt("agton", 22),
            FromInt("pcttranava", 25),        FromInt("pctthrvl", 26)};
}

TEST_F(PolicyCollectors, GroupStatusMapsEveryResultRowAndTracesNoRows) {
    TraceCapture trace("error,kx3gsagt=all");
    // Two mapped result rows of 26 columns each.
    MappedRows(2, 26).Write();
    const int counted = RequestsCounted();
    hoa::Sample sample = SampleOnce("PCYGRPSTAT");
    ASSERT_EQ(sample.count, 2);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        ExpectFields(sample, r, r, kGroupStatusFields);
        EXPECT_EQ(IntField(sample, r, "agtunava"), 0);  // AGTAVA 1007 or 2007: 100 or more
        EXPECT_EQ(TextField(sample, r, "originnode"), OriginNode());
        // sdate_time is 16 characters long and not blank, so the sample stamps it.
        EXPECT_EQ(TextField(sample, r, "sdate_time").size(), 16u);
        EXPECT_NE(TextField(sample, r, "sdate_time"), std::string(16, ' '));
    }
    // Every column is covered by the field list except agtunava, which is derived and not read.
    ExpectEveryColumnCovered("PCYGRPSTAT", kGroupStatusFields, {"agtunava"});
    EXPECT_EQ(RequestsCounted(), counted + 1);
    // Construction, then makeRequest and getNumberRows with no setFilters because PCYGRPSTAT has
    // no keys, then the reads of row 0 and row 1, then cleardataList.
    EXPECT_EQ(RecordedCalls(), Then(Then(Then(ConstructCalls("DBLevelOne"), {"makeRequest", "getNumberRows"}),
                                         Then(ReadsOf(kGroupStatusFields, 0), ReadsOf(kGroupStatusFields, 1))),
                                    {"cleardataList"}));
    // Even with every level on, the only TakeSample texts are Entry and Exit.
    EXPECT_EQ(trace.Texts("kx3gsagt", "TakeSample"), (std::vector<std::string>{"Entry", "Exit"}));
}

TEST_F(PolicyCollectors, AgentsUnavailableIsTheRestOfTheAvailableTo100) {
    const struct {
        const char* available;
        int unavailable;
    } cases[] = {{"75", 25}, {"100", 0}, {"120", 0}, {"-1", 101}, {"0", 100}, {"99", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.available);
        // A group row of 25 cells with AGTAVA in cell 7. The policy row below has 27 cells with
        // the same count in cell 11.
        std::vector<std::optional<std::string>> groupRow(25, std::string("x"));
        groupRow[7] = c.available;
        Scenario().Row(groupRow).Write();
        hoa::Sample groups = SampleOnce("PCYGRPSTAT");
        ASSERT_EQ(groups.count, 1);
        EXPECT_EQ(IntField(groups, 0, "agtava"), std::stoi(c.available));
        EXPECT_EQ(IntField(groups, 0, "agtunava"), c.unavailable);

        std::vector<std::optional<std::string>> policyRow(27, std::string("x"));
        policyRow[11] = c.available;
        Scenario().Row(policyRow).Write();
        // PCYSTATUS needs both group keys, or it refuses the sample.
        hoa::Sample policies = SampleOnce("PCYSTATUS", {{"PCYGRPNAME", INTF_EQ, "G"}, {"PCYGRPID", INTF_EQ, "1"}});
        ASSERT_EQ(policies.count, 1);
        EXPECT_EQ(IntField(policies, 0, "agtunava"), c.unavailable);
    }
}

TEST_F(PolicyCollectors, PolicyStatusCopiesItsKeysWithoutTrailingBlanksAndFiltersByTheGroupId) {
    TraceCapture trace("error,kx3stagt=all");
    MappedRows(2, 27).Write();
    const int counted = RequestsCounted();
    // Trailing blanks on both keys must be trimmed, both in the copied columns and in setFilters.
    hoa::Sample sample =
        SampleOnce("PCYSTATUS", {{"PCYGRPNAME", INTF_EQ, "Web shop   "}, {"PCYGRPID", INTF_EQ, "G-17  "}});
    ASSERT_EQ(sample.count, 2);
    const std::vector<FieldSource> fields = PolicyStatusFields("Web shop", "G-17");
    for (int r = 0; r < 2; ++r) ExpectFields(sample, r, r, fields);
    EXPECT_EQ(IntField(sample, 1, "agtunava"), 0);
    ExpectEveryColumnCovered("PCYSTATUS", fields, {"agtunava"});
    EXPECT_EQ(RequestsCounted(), counted + 1);
    // Only the trimmed group id goes to setFilters, ahead of makeRequest.
    EXPECT_EQ(RecordedCalls(),
              Then(Then(Then(ConstructCalls("DBLevelTwo"), {"setFilters <G-17>", "makeRequest", "getNumberRows"}),
                        Then(ReadsOf(fields, 0), ReadsOf(fields, 1))),
                   {"cleardataList"}));
    EXPECT_EQ(trace.Texts("kx3stagt", "TakeSample"),
              (std::vector<std::string>{"Entry", "PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> ", "Exit"}));
}

struct PropertyRow {
    int property;
    std::string value;  // before padding
};

// Trims trailing blanks. An all-blank value gives npos from find_last_not_of, npos + 1 wraps to 0,
// and the whole value is erased to "".
std::vector<PropertyRow> PropertyRows(const hoa::Sample& sample) {
    std::vector<PropertyRow> rows;
    for (int r = 0; r < sample.count; ++r) {
        std::string value = TextField(sample, r, "value");
        value.erase(value.find_last_not_of(' ') + 1);
        rows.push_back({IntField(sample, r, "property"), value});
    }
    return rows;
}

void ExpectPropertyRows(const hoa::Sample& sample, const std::vector<PropertyRow>& expected) {
    const std::vector<PropertyRow> rows = PropertyRows(sample);
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(rows[r].property, expected[r].property);
        EXPECT_EQ(rows[r].value, expected[r].value);
        EXPECT_EQ(IntField(sample, static_cast<int>(r), "proporder"), 0);  // no property collector writes it
        EXPECT_EQ(TextField(sample, static_cast<int>(r), "originnode"), OriginNode());
    }
}

// Result rows of DBLevelOne for the group properties: row 0 with the given
// counts in columns 13, 10 and 9, two more rows that must not be used.
Scenario GroupRows(const std::string& violating, const std::string& performance, const std::string& availability) {
    // Starts from MappedRows(0, 0), then appends three rows. Rows 1 and 2 are there so that any
    // use of them would show up in the values or the calls.
    Scenario scenario = MappedRows(0, 0);
    std::vector<std::optional<std::string>> first;
    for (int c = 0; c < 25; ++c) first.push_back(MappedCell(0, c));
    first[13] = violating;
    first[10] = performance;
    first[9] = availability;
    scenario.Row(first);
    for (int r = 1; r < 3; ++r) {
        std::vector<std::optional<std::string>> other;
        for (int c = 0; c < 25; ++c) other.push_back(MappedCell(r, c));
        scenario.Row(other);
    }
    return scenario;
}

TEST_F(PolicyCollectors, GroupPropertiesAreSevenRowsFromTheFirstResultRow) {
    TraceCapture trace("error,kx3gpagt=all");
    // Cells 13, 10 and 9 of row 0 are set to "3", "0" and "-1".
    GroupRows("3", "0", "-1").Write();
    const int counted = RequestsCounted();
    hoa::Sample sample = SampleOnce("PCYGRPPROP", {{"PCYGRPID", INTF_EQ, "G-17   "}});
    // Orders 0 to 6 in sequence. Orders 0 and 1 are text from columns 1 and 4, orders 2 and 3 are
    // numbers from columns 7 and 14, and orders 4 to 6 are the three counts.
    ExpectPropertyRows(sample, {{0, MappedCell(0, 1)},
                                {1, MappedCell(0, 4)},
                                {2, std::to_string(MappedNumber(0, 7))},
                                {3, std::to_string(MappedNumber(0, 14))},
                                {4, "3"},
                                {5, "0"},  // a count of 0 is shown
                                {6, ""}}); // -1: no data, blanks
    for (int r = 0; r < sample.count; ++r) {
        // The request's group id, trimmed and padded to 128. The group name is never written, so
        // it stays as 250 zero bytes.
        EXPECT_EQ(TextField(sample, r, "pcygrpid"), Padded("G-17", 128));
        EXPECT_EQ(TextField(sample, r, "pcygrpname"), std::string(250, '\0'));  // left as zeroed
    }
    EXPECT_EQ(RequestsCounted(), counted + 1);
    // Only row 0 is read, and each count column is read exactly once.
    EXPECT_EQ(RecordedCalls(),
              Then(ConstructCalls("DBLevelOne"),
                   {"setFilters <G-17>", "makeRequest", "getNumberRows", "string 0 1", "string 0 4", "int 0 7",
                    "int 0 14", "int 0 13", "int 0 10", "int 0 9", "cleardataList"}));
    EXPECT_EQ(trace.Texts("kx3gpagt", "TakeSample"),
              (std::vector<std::string>{"Entry", "PolicyGroupIdKey <G-17> ", "Exit"}));
    std::vector<std::string> setValue;
    // Each of the seven orders traces Entry and Exit. Orders 4 to 6 also trace their count twice,
    // including -1 for the blank row.
    for (int order = 0; order < 7; ++order) {
        setValue.push_back("Entry");
        if (order == 4) setValue.insert(setValue.end(), 2, "vpcount value set to  3");
        if (order == 5) setValue.insert(setValue.end(), 2, "tvcount value set to  0");
        if (order == 6) setValue.insert(setValue.end(), 2, "tfcount value set to  -1");
        setValue.push_back("Exit");
    }
    EXPECT_EQ(trace.Texts("kx3gpagt", "setValue"), setValue);
}

TEST_F(PolicyCollectors, PolicyPropertiesAreEightRowsAndTheGroupNameIsTheRequests) {
    // Only the row level is on, so neither TakeSample nor setValue traces Entry or Exit.
    TraceCapture trace("error,kx3ppagt=row");
    std::vector<std::optional<std::string>> first;
    for (int c = 0; c < 27; ++c) first.push_back(MappedCell(0, c));
    // Cells 11, 18 and 19 carry the counts -1, 0 and 12. The short second row must never be read.
    first[11] = "-1";
    first[18] = "0";
    first[19] = "12";
    Scenario scenario = MappedRows(0, 0);
    scenario.Row(first).Row({"other", "row"}).Write();
    hoa::Sample sample = SampleOnce(
        "PCYPROP", {{"PCYGRPNAME", INTF_EQ, "Web shop  "}, {"PCYGRPID", INTF_EQ, "G-17"}, {"PCYID", INTF_EQ, "P-3 "}});
    // Eight rows, in the order their property numbers appear here. Property 0 is the group name
    // from the request and is not read from Java. The -1 count shows as blank.
    ExpectPropertyRows(sample, {{20, MappedCell(0, 2)},
                                {0, "Web shop"},
                                {1, MappedCell(0, 3)},
                                {22, MappedCell(0, 5)},
                                {21, std::to_string(MappedNumber(0, 10))},
                                {2, ""},
                                {5, "0"},
                                {6, "12"}});
    for (int r = 0; r < sample.count; ++r) {
        // Every row carries all three keys, trimmed.
        ExpectFields(sample, r, 0, {FromKey("pcygrpname", "Web shop"), FromKey("pcygrpid", "G-17"), FromKey("pcyid", "P-3")});
    }
    // setFilters gets the group id and the policy id but not the group name.
    EXPECT_EQ(RecordedCalls(),
              Then(ConstructCalls("DBLevelTwo"),
                   {"setFilters <G-17> <P-3>", "makeRequest", "getNumberRows", "string 0 2", "string 0 3", "string 0 5",
                    "int 0 10", "int 0 11", "int 0 18", "int 0 19", "cleardataList"}));
    EXPECT_EQ(trace.Texts("kx3ppagt", "TakeSample"),
              (std::vector<std::string>{"PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> "}));
    EXPECT_EQ(trace.Texts("kx3ppagt", "setValue"),
              (std::vector<std::string>{"paacount value set to  -1", "paacount value set to  -1",
                                        "tvcount value set to  0", "tvcount value set to  0",
                                        "tfcount value set to  12", "tfcount value set to  12"}));
}

// A collector with no result rows produces no rows and is not counted. getNumberRows as the last
// call shows that no read and no cleardataList followed.
TEST_F(PolicyCollectors, APropertyCollectorWithoutResultRowsGivesNoRowsAndIsNotCounted) {
    const int counted = RequestsCounted();
    Scenario().RecordCalls().Write();
    EXPECT_EQ(SampleOnce("PCYGRPPROP", {{"PCYGRPID", INTF_EQ, "G"}}).count, 0);
    Scenario().RecordCalls().Write();
    EXPECT_EQ(SampleOnce("PCYPROP", {{"PCYGRPNAME", INTF_EQ, "N"}, {"PCYGRPID", INTF_EQ, "G"}, {"PCYID", INTF_EQ, "P"}})
                  .count,
              0);
    EXPECT_EQ(RequestsCounted(), counted);
    EXPECT_EQ(RecordedCalls().back(), "getNumberRows");
}

TEST_F(PolicyCollectors, SetValueOfAnOrderOutsideTheTableIsAnErrorAndLeavesTheRecordAlone) {
    // setValue needs a bridge for this thread.
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_NE(bridge, nullptr);
    TraceCapture trace("error,kx3gpagt=error,kx3ppagt=error");
    // Agents with null detail, context and manager, used only to call setValue directly.
    kx3_pcygrpprop_agent groups(nullptr, nullptr, nullptr);
    kx3_pcyprop_agent policies(nullptr, nullptr, nullptr);
    kx3_pcygrpprop_data_t groupRecord;
    kx3_pcyprop_data_t policyRecord;
    // Both records are filled with 'Z', so any write to them shows in the comparison below.
    std::memset(&groupRecord, 'Z', sizeof groupRecord);
    std::memset(&policyRecord, 'Z', sizeof policyRecord);
    // Order 7 and order -1 lie outside the group table's orders 0 to 6, and order 8 lies outside
    // the policy table's orders 0 to 7. Each call returns 0 and writes nothing.
    EXPECT_EQ(groups.setValue(&groupRecord, 7, bridge), 0);
    EXPECT_EQ(groups.setValue(&groupRecord, -1, bridge), 0);
    EXPECT_EQ(policies.setValue(&policyRecord, 8, bridge), 0);
    const std::string unchanged(sizeof groupRecord, 'Z');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&groupRecord), sizeof groupRecord), unchanged);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&policyRecord), sizeof policyRecord),
              std::string(sizeof policyRecord, 'Z'));
    EXPECT_EQ(trace.Texts("kx3gpagt", "setValue"),
              (std::vector<std::string>{"Error: Invalid order 7", "Error: Invalid order -1"}));
    EXPECT_EQ(trace.Texts("kx3ppagt", "setValue"), std::vector<std::string>{"Error: Invalid order 8"});
}

}  // namespace
