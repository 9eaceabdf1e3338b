// The policy-agent collectors and TRANNAME: every field of every row from its
// result column or key, the set-up call each makes, the rows they trace and
// the requests they count; the -1 rule, the hours, MANSYS and the property
// rows of PCYAGTPROP and TRANPROP.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/kx3settings.h"
#include "kx3policytest.h"
#include "trace_capture.h"

namespace {

// Adds nothing to JavaCollectorTest; every test below runs on its fixture and helpers such as
// Scenario, SampleOnce, RecordedCalls and RequestsCounted.
class PolicyAgentCollectors : public JavaCollectorTest {};

// The keys the requests of these tests give, as the collectors hold them.
const char* const kGroupName = "Web shop";
const char* const kGroupId = "G-17";
const char* const kPolicyId = "P-3";
const char* const kPolicyName = "Checkout";
// These key values also appear inside the expected setFilters texts, such as "setFilters <R-9> int
// 36", and inside the expected key traces, so changing one here means changing those texts too.
const char* const kRelationMap = "R-9";
const char* const kAgentName = "agent-a";
const char* const kAgentId = "A-1";
const char* const kInstanceRoot = "I-5";

// A condition whose value carries trailing blanks, which the key drops.
hoa::Condition Is(const std::string& column, const std::string& value) { return {column, INTF_EQ, value + "   "}; }
// A condition that supplies its key all the same and lets the mapped rows pass.
hoa::Condition IsNot(const std::string& column, const std::string& value) { return {column, INTF_NE, value}; }

// The set-up call that PCYAGTOTOH, PCYAGTOTOH's sibling PCYAGTITOH and no other case make in place
// of setFilters; it is compared word for word with the recorded call.
const std::string kSetupDBH = "setupDBH /hist/instagg.dat /hist/aggragg.dat DB2 dbhost 50000 KX3DB dbuser db-secret";

// What one collector is expected to do: its table, its trace unit, the Java class it constructs,
// the request's conditions, the calls it makes and how each field of each row is produced.
struct MappingCase {
    std::string table;
    // Trace unit of the collector; the test turns on detail tracing for it alone and counts its
    // "Database call returns rows." texts.
    std::string unit;
    // Java class whose construct calls, from ConstructCalls, open the expected call list.
    std::string javaClass;
    // Conditions of the request; an empty list is for the collectors that need no key.
    std::vector<hoa::Condition> where;
    std::vector<std::string> setUp;  // the calls between setupJKS and makeRequest
    // Source of each field: a key value, or result column n read as text or as int; the expected
    // reads of every row are derived from this list by ReadsOf.
    std::vector<FieldSource> fields;
    // Each listed field must be 0 in every row, and ExpectEveryColumnCovered counts it as covered.
    std::vector<std::string> zeroFields;  // left as zeroed
    bool managedSystem;                   // MANSYS asked of Java for every row
    // When true, the unit must trace "Database call returns rows." exactly twice in the two-row
    // sample; when false, never.
    bool traceRows;
    // When true, a sample with rows adds exactly one to RequestsCounted; PCYAGTAGTP is the only
    // case where it adds nothing.
    bool counted;
};

// One entry per collector. The int in each setFilters text must match the hours set by the test:
// 36 from KX3_OTOT_Hours for PCYAGTOTOT and PCYAGTAGTP, 5 from KX3_InstanceOT_Hours for
// PCYAGTILST. Some columns feed more than one field: aggslow and instslow both read column 17. In
// PCYAGTITOP, column 1 is read as text for worststatv and as int for aggintot.
std::vector<MappingCase> MappingCases() {
    return {
        {"PCYAGTSTAT", "kx3asagt", "DBLevelThree",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), IsNot("PCYID", kPolicyId)},
         {"setFilters <P-3>"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromText("pcyid", 1),
          FromText("relmapid", 2), FromText("agtid", 3), FromText("pcyname", 4), FromText("trnstat", 5),
          FromText("trnstatdsp", 6), FromText("pcytype", 7), FromText("agtname", 8), FromText("agtavastat", 9),
          FromText("agtavadisp", 10), FromText("tmlastevt", 11), FromText("threshold", 12),
          FromText("tmlastupld", 13), FromText("avastdisp", 24), FromText("avastatus", 25),
          FromInt("avgresptim", 14), FromInt("maxresptim", 15), FromInt("minresptim", 16),
          FromInt("perfvltnev", 17), FromInt("avavioevts", 18), FromInt("totaltrans", 19), FromInt("perfvltn", 20),
          FromInt("avavioltns", 21), FromInt("duration", 22), FromInt("numhrs", 23), FromInt("pcttranava", 26),
          FromInt("pctthrvl", 27)},
         {},
         false,
         false,
         true},
        {"PCYAGTOTOT", "kx3aoagt", "AggregatesOverTime",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYID", kPolicyId), Is("PCYNAME", kPolicyName),
          Is("RELMAPID", kRelationMap), Is("AGTNAME", kAgentName)},
         {"setFilters <R-9> int 36"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
          FromKey("pcyname", kPolicyName), FromKey("relmapid", kRelationMap), FromKey("agtname", kAgentName),
          FromText("colltimdat", 1), FromInt("colltimspn", 2), FromInt("avgresptim", 3), FromInt("minresptim", 4),
          FromInt("maxresptim", 5), FromInt("totaltrans", 6), FromInt("thrshviols", 7), FromInt("failurect", 8),
          FromInt("abortct", 9)},
         {},
         false,
         false,
         true},
        {"PCYAGTAGTP", "kx3agagt", "AppAggregateTopology",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName), Is("PCYID", kPolicyId),
          Is("AGTNAME", kAgentName), Is("RELMAPID", kRelationMap), IsNot("TIMESTAMP", "1260101000000000")},
         {"setFilters <R-9> int 36"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
          FromKey("pcyname", kPolicyName), FromKey("relmapid", kRelationMap), FromKey("agtname", kAgentName),
          FromText("worststatf", 1), FromText("worststat", 2), FromText("longhstnm", 3), FromText("shorthstnm", 4),
          FromText("appname", 6), FromText("appgrp", 7), FromText("appinst", 8), FromText("parntrowid", 16),
          FromText("timestamp", 20), FromInt("rowid", 9), FromInt("totresptim", 10), FromInt("avgresptim", 11),
          FromInt("avgrtrsptm", 12), FromInt("successct", 13), FromInt("failurect", 14), FromInt("abortct", 15),
          FromInt("aggslow", 17), FromInt("aggfast", 18), FromInt("instslow", 17), FromInt("instfast", 18)},
         {"violatnct"},
         true,
         false,
         false},
        {"PCYAGTILST", "kx3alagt", "InstancesOverTime",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName), Is("PCYID", kPolicyId),
          Is("RELMAPID", kRelationMap)},
         {"setFilters <R-9> int 5"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
          FromKey("pcyname", kPolicyName), FromKey("relmapid", kRelationMap), FromText("timestamp", 2),
          FromText("instrootid", 3), FromInt("resptimms", 5), FromInt("violatflag", 6)},
         {},
         false,
         false,
         true},
        {"PCYAGTITOP", "kx3atagt", "AppInstanceTopology",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName), Is("PCYID", kPolicyId),
          Is("RELMAPID", kRelationMap), Is("INSTROOTID", kInstanceRoot)},
         {"setFilters <R-9> <I-5>"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
          FromKey("pcyname", kPolicyName), FromKey("relmapid", kRelationMap), FromKey("instrootid", kInstanceRoot),
          FromText("worststatv", 1), FromText("worststat", 2), FromText("longhstnm", 3), FromText("shorthstnm", 4),
          FromText("appname", 6), FromText("appgrp", 7), FromText("appinst", 8), FromText("parntrowid", 16),
          FromInt("aggintot", 1), FromInt("agginavg", 2), FromInt("instsuccct", 3), FromInt("instfailct", 4),
          FromInt("instabrtct", 5), FromInt("aggindlta", 6), FromInt("toporowid", 9), FromInt("totresptim", 10),
          FromInt("avgresptim", 11), FromInt("avgrtrsptm", 12), FromInt("successct", 13), FromInt("failurect", 14),
          FromInt("abortct", 15), FromInt("aggslow", 17), FromInt("aggfast", 18), FromInt("instslow", 17),
          FromInt("instfast", 18)},
         {"violatnct"},
         true,
         false,
         true},
        {"PCYAGTOTOH", "kx3ahagt", "DatabaseAgentOTOH",
         {},
         {kSetupDBH},
         {FromText("colltimdat", 1), FromText("pcygrpname", 10), FromText("pcygrpid", 11), FromText("pcyname", 12),
          FromText("pcyid", 13), FromText("relmapid", 14), FromText("agtname", 15), FromText("appname", 16),
          FromText("appid", 17), FromText("username", 18), FromText("userid", 19), FromText("tranname", 20),
          FromText("tranid", 21), FromText("categtype", 24), FromInt("colltimspn", 2), FromInt("avgresptim", 3),
          FromInt("minresptim", 4), FromInt("maxresptim", 5), FromInt("totaltrans", 6), FromInt("thrshviols", 7),
          FromInt("failurect", 8), FromInt("abortct", 9), FromInt("aggrid", 22), FromInt("ava", 23),
          FromInt("succcount", 25)},
         {},
         false,
         true,
         true},
        {"PCYAGTITOH", "kx3ihagt", "DatabaseAgentITOH",
         {},
         {kSetupDBH},
         {FromText("instdat", 1), FromText("insttype", 2), FromText("pcygrpname", 3), FromText("pcygrpid", 4),
          FromText("pcyname", 5), FromText("pcyid", 6), FromText("relmapid", 7), FromText("agtname", 8),
          FromText("appname", 9), FromText("appid", 10), FromText("username", 11), FromText("userid", 12),
          FromText("tranname", 13), FromText("tranid", 14), FromText("categtype", 15), FromText("instrootid", 17),
          FromInt("instid", 16), FromInt("resptim", 18)},
         {},
         false,
         true,
         true},
        {"TRANNAME", "kx3tnagt", "DBLevelFour",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYID", kPolicyId), Is("AGTID", kAgentId)},
         {"setFilters <P-3> <A-1>"},
         {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
          FromKey("agtid", kAgentId), FromText("relmapid", 14), FromText("agtname", 16), FromText("uname", 17),
          FromText("appname", 18), FromText("appprop", 19), FromText("traname", 20), FromText("tranprop", 21),
          FromText("pcyname", 23), FromText("trnstat", 24), FromText("trnstatdsp", 25), FromText("avastdisp", 26),
          FromText("avastatus", 27), FromText("agtavastat", 28), FromText("agtavadisp", 29),
          FromText("tmlastevt", 30), FromText("threshold", 31), FromText("trnum", 32), FromInt("duration", 1),
          FromInt("numhrs", 2), FromInt("avgresptim", 3), FromInt("maxresptim", 4), FromInt("minresptim", 5),
          FromInt("totaltrans", 6), FromInt("perfvltn", 7), FromInt("pctthrvl", 8), FromInt("avavioltns", 9),
          FromInt("pcttranava", 10), FromInt("transuc", 11), FromInt("tranfai", 12), FromInt("tranabo", 13)},
         {},
         false,
         true,
         true},
    };
}

// Expected mansys text: columns 4, 6, 7 and 8 of the row, each in angle brackets and joined by
// '|'. For example, cells "web01", empty, "shop" and "shop-1" give "<web01>|<>|<shop>|<shop-1>",
// as the managed-system test checks.
std::string ManagedSystem(int row) {
    return "<" + MappedCell(row, 4) + ">|<" + MappedCell(row, 6) + ">|<" + MappedCell(row, 7) + ">|<" +
           MappedCell(row, 8) + ">";
}

// Runs every MappingCase on two written rows and checks each field, the extra fields, the exact
// order of Java calls, the request count and the row traces.
TEST_F(PolicyAgentCollectors, EveryFieldComesFromItsResultColumnOrKey) {
    // These are the hours the expected setFilters texts carry: 36 for PCYAGTOTOT and PCYAGTAGTP,
    // and 5 for PCYAGTILST.
    KX3_OTOT_Hours = 36;
    KX3_InstanceOT_Hours = 5;
    for (const MappingCase& c : MappingCases()) {
        SCOPED_TRACE(c.table);
        // The error level is kept for all units and detail is added for this collector's unit
        // only, so the counted row texts are its own.
        TraceCapture trace(("error," + c.unit + "=detail").c_str());
        MappedRows(2, 33).Write();
        // Read before sampling, so the comparison after the sample sees only the increment this
        // sample makes.
        const int counted = RequestsCounted();
        hoa::Sample sample = SampleOnce(c.table, c.where);
        ASSERT_EQ(sample.count, 2);
        // The zero fields and mansys come from no result column, so they are passed as the
        // otherwise-covered columns. Without them, the coverage check could not account for every
        // column of the table.
        std::vector<std::string> others = c.zeroFields;
        if (c.managedSystem) others.push_back("mansys");
        ExpectEveryColumnCovered(c.table, c.fields, others);
        // Expected order: the class's construct calls, its set-up calls, then makeRequest and
        // getNumberRows. Each row's reads and cleardataList are appended as the rows are checked.
        std::vector<std::string> calls = Then(Then(ConstructCalls(c.javaClass), c.setUp), {"makeRequest", "getNumberRows"});
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r);
            // The row index is given twice because sample row r must match written row r; the
            // property tests pass 0 to compare every row with written row 0.
            ExpectFields(sample, r, r, c.fields);
            for (const std::string& zero : c.zeroFields) EXPECT_EQ(IntField(sample, r, zero), 0) << zero;
            if (c.managedSystem) {
                EXPECT_EQ(TextField(sample, r, "mansys"), Padded(ManagedSystem(r), 250));
            }
            EXPECT_EQ(TextField(sample, r, "originnode"), OriginNode());
            // Rows are read one after another, and any getManagedSystemName call comes after all
            // of that row's column reads.
            calls = Then(calls, ReadsOf(c.fields, r));
            if (c.managedSystem) calls.push_back("getManagedSystemName");
        }
        calls.push_back("cleardataList");
        EXPECT_EQ(RecordedCalls(), calls);
        // Cases with counted set must add exactly one; the others must leave the count unchanged.
        EXPECT_EQ(RequestsCounted(), counted + (c.counted ? 1 : 0));
        const std::vector<std::string> texts = trace.Texts(c.unit, "TakeSample");
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Database call returns rows."), c.traceRows ? 2 : 0);
    }
}

TEST_F(PolicyAgentCollectors, MinusOneResponseTimesAreStoredAsZeroInTheAggregateTables) {
    // Columns 3 to 5: average, minimum and maximum response time; column 2
    // (the collection span) keeps its -1.
    std::vector<std::optional<std::string>> cells;
    // Row 0's usual values for 26 columns, so every other field still gets an ordinary value; only
    // the four cells below are changed.
    for (int c = 0; c < 26; ++c) cells.push_back(MappedCell(0, c));
    cells[2] = cells[3] = cells[4] = cells[5] = "-1";
    const struct {
        const char* table;
        std::vector<hoa::Condition> where;
    } cases[] = {
        {"PCYAGTOTOT",
         {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYID", kPolicyId), Is("PCYNAME", kPolicyName),
          Is("RELMAPID", kRelationMap), Is("AGTNAME", kAgentName)}},
        {"PCYAGTOTOH", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case writes its own single row before sampling, so the row written for the previous
        // table is not reused.
        Scenario().Row(cells).Write();
        hoa::Sample sample = SampleOnce(c.table, c.where);
        ASSERT_EQ(sample.count, 1);
        EXPECT_EQ(IntField(sample, 0, "avgresptim"), 0);
        EXPECT_EQ(IntField(sample, 0, "minresptim"), 0);
        EXPECT_EQ(IntField(sample, 0, "maxresptim"), 0);
        // The span keeps its -1, so the rule applies to the three response times alone and not to
        // every int column.
        EXPECT_EQ(IntField(sample, 0, "colltimspn"), -1);
    }
    // Other tables keep a -1 response time as it is.
    std::vector<std::optional<std::string>> agent(28, std::string("x"));
    // Column 16 is where PCYAGTSTAT reads minresptim; every other cell is "x".
    agent[16] = "-1";
    Scenario().Row(agent).Write();
    hoa::Sample sample =
        SampleOnce("PCYAGTSTAT", {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), IsNot("PCYID", kPolicyId)});
    ASSERT_EQ(sample.count, 1);
    // PCYAGTSTAT passes the -1 through unchanged.
    EXPECT_EQ(IntField(sample, 0, "minresptim"), -1);
}

// The hours are taken when a request opens. The setFilters call carries 48 and 2 even though both
// settings are 1 by the time of sampling.
TEST_F(PolicyAgentCollectors, TheHoursAreTheSettingsWhenTheRequestWasOpened) {
    KX3_OTOT_Hours = 48;
    KX3_InstanceOT_Hours = 2;
    std::string error;
    const unsigned long aggregates = hoa::OpenRequest(
        "PCYAGTOTOT",
        {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYID", kPolicyId), Is("PCYNAME", kPolicyName),
         Is("RELMAPID", kRelationMap), Is("AGTNAME", kAgentName)},
        &error);
    const unsigned long instances = hoa::OpenRequest(
        "PCYAGTILST",
        {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName), Is("PCYID", kPolicyId),
         Is("RELMAPID", kRelationMap)},
        &error);
    // An id of 0 means the open failed, with the reason written to error.
    ASSERT_NE(aggregates, 0u) << error;
    ASSERT_NE(instances, 0u) << error;
    KX3_OTOT_Hours = 1;  // later changes do not reach open requests
    KX3_InstanceOT_Hours = 1;
    hoa::Sample sample;
    for (const unsigned long id : {aggregates, instances}) {
        // A new scenario that records calls and holds no rows is written before each sample.
        Scenario().RecordCalls().Write();
        ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
        const std::vector<std::string> calls = RecordedCalls();
        // This guards the index below: calls[2] is the set-up call because it follows the
        // construct call and the setupJKS call.
        ASSERT_GE(calls.size(), 3u);
        // Aggregates take KX3_OTOT_Hours and instances take KX3_InstanceOT_Hours, each with the
        // value it had when the request opened.
        EXPECT_EQ(calls[2], id == aggregates ? "setFilters <R-9> int 48" : "setFilters <R-9> int 2");
        EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
    }
}

// Without the TIMESTAMP condition of the mapped case, PCYAGTAGTP still hands over every row, three
// here. Like the mapped case, it leaves the request count unchanged.
TEST_F(PolicyAgentCollectors, AggregateTopologyWithoutATimeStampIsServedAndNeverCounted) {
    KX3_OTOT_Hours = 36;
    MappedRows(3, 21).Write();
    const int counted = RequestsCounted();
    hoa::Sample sample =
        SampleOnce("PCYAGTAGTP", {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName),
                                  Is("PCYID", kPolicyId), Is("AGTNAME", kAgentName), Is("RELMAPID", kRelationMap)});
    EXPECT_EQ(sample.count, 3);
    EXPECT_EQ(RequestsCounted(), counted);
}

TEST_F(PolicyAgentCollectors, ManagedSystemNameIsAskedWithTheRowsFieldsWithoutTheirBlanks) {
    // Nineteen cells, because PCYAGTITOP reads result columns up to 18.
    std::vector<std::optional<std::string>> cells(19, std::string("x"));
    cells[4] = "web01";
    cells[6] = std::nullopt;  // an empty application goes to Java as an empty text
    cells[7] = "shop";
    cells[8] = "shop-1";
    Scenario().Row(cells).Write();
    hoa::Sample sample =
        SampleOnce("PCYAGTITOP", {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYNAME", kPolicyName),
                                  Is("PCYID", kPolicyId), Is("RELMAPID", kRelationMap), Is("INSTROOTID", kInstanceRoot)});
    ASSERT_EQ(sample.count, 1);
    // The four fields are put into the text without blanks, and the result is padded with blanks
    // to the 250 characters of mansys.
    EXPECT_EQ(TextField(sample, 0, "mansys"), Padded("<web01>|<>|<shop>|<shop-1>", 250));
}

// One expected row of PCYAGTPROP or TRANPROP: the property number and its value.
struct PropertyRow {
    int property;
    std::string value;  // before padding
};

// Checks the row count, then each row's property number, its value padded to 256 characters, and a
// proporder of 0.
void ExpectPropertyRows(const hoa::Sample& sample, const std::vector<PropertyRow>& expected) {
    ASSERT_EQ(sample.count, static_cast<int>(expected.size()));
    for (int r = 0; r < sample.count; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(IntField(sample, r, "property"), expected[r].property);
        EXPECT_EQ(TextField(sample, r, "value"), Padded(expected[r].value, 256));
        EXPECT_EQ(IntField(sample, r, "proporder"), 0);
    }
}

// PCYAGTPROP turns the first result row into six property rows and ignores every later row.
// Property 0 is the group name taken from the key, and the others come from columns 8, 4, 9, 20
// and 21.
TEST_F(PolicyAgentCollectors, AgentPropertiesAreSixRowsWithTheRelationMapOfTheFirstResultRow) {
    TraceCapture trace("error,kx3apagt=detail");
    std::vector<std::optional<std::string>> first;
    for (int c = 0; c < 28; ++c) first.push_back(MappedCell(0, c));
    first[20] = "0";
    // Property 5 shows column 20's 0 as "0", while property 6 shows column 21's -1 as an empty
    // value.
    first[21] = "-1";
    Scenario scenario = MappedRows(0, 0);
    // A short second row; nothing from it may reach the sample.
    scenario.Row(first).Row({"second", "row"}).Write();
    hoa::Sample sample = SampleOnce("PCYAGTPROP", {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId),
                                                   Is("PCYID", kPolicyId), Is("AGTID", kAgentId)});
    ExpectPropertyRows(sample, {{90, MappedCell(0, 8)},
                                {20, MappedCell(0, 4)},
                                {0, kGroupName},
                                {1, MappedCell(0, 9)},
                                {5, "0"},
                                {6, ""}});
    // Every property row carries the four request keys plus relmapid from column 2 of the first
    // row.
    for (int r = 0; r < sample.count; ++r)
        ExpectFields(sample, r, 0,
                     {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
                      FromKey("agtid", kAgentId), FromText("relmapid", 2)});
    std::vector<std::string> calls =
        Then(ConstructCalls("DBLevelThree"), {"setFilters <P-3> <A-1>", "makeRequest", "getNumberRows"});
    // The read that yields each property's value, in row order; property 0 needs no read because
    // its value is the key.
    const std::vector<std::string> values[] = {{"string 0 8"}, {"string 0 4"}, {}, {"string 0 9"}, {"int 0 20"},
                                               {"int 0 21"}};
    // Column 2 is read again before each value, so relmapid is read six times in all.
    for (const auto& value : values) calls = Then(Then(calls, {"string 0 2"}), value);
    EXPECT_EQ(RecordedCalls(), Then(calls, {"cleardataList"}));
    // Only the collector's one key trace is expected, compared character for character, blanks
    // included.
    EXPECT_EQ(trace.Texts("kx3apagt", "TakeSample"),
              (std::vector<std::string>{"PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> "
                                        "AgentIdKey<A-1>"}));
}

// TRANPROP turns the first result row into seven property rows. It passes policy, agent and
// relation map to setFilters, and adds one to the request count.
TEST_F(PolicyAgentCollectors, TransactionPropertiesAreSevenRowsAndHandAllThreeFiltersToJava) {
    TraceCapture trace("error,kx3tpagt=detail+row");
    std::vector<std::optional<std::string>> first;
    for (int c = 0; c < 33; ++c) first.push_back(MappedCell(0, c));
    first[7] = "-1";
    // Property 5 shows column 7's -1 as an empty value, and property 6 shows column 9's 4 as "4".
    first[9] = "4";
    Scenario scenario = MappedRows(0, 0);
    // Two short extra rows; neither may add a property row.
    scenario.Row(first).Row({"second", "row"}).Row({"third", "row"}).Write();
    const int counted = RequestsCounted();
    hoa::Sample sample =
        SampleOnce("TRANPROP", {Is("PCYGRPNAME", kGroupName), Is("PCYGRPID", kGroupId), Is("PCYID", kPolicyId),
                                Is("RELMAPID", kRelationMap), Is("AGTID", kAgentId)});
    ExpectPropertyRows(sample, {{91, MappedCell(0, 20)},
                                {90, MappedCell(0, 16)},
                                {20, MappedCell(0, 23)},
                                {0, kGroupName},
                                {1, MappedCell(0, 28)},
                                {5, ""},
                                {6, "4"}});
    // Here relmapid comes from the key rather than from a column, which is why no column 2 reads
    // appear in the call list below.
    for (int r = 0; r < sample.count; ++r)
        ExpectFields(sample, r, 0,
                     {FromKey("pcygrpname", kGroupName), FromKey("pcygrpid", kGroupId), FromKey("pcyid", kPolicyId),
                      FromKey("relmapid", kRelationMap), FromKey("agtid", kAgentId)});
    EXPECT_EQ(RequestsCounted(), counted + 1);
    EXPECT_EQ(RecordedCalls(),
              Then(ConstructCalls("DBLevelFour"),
                   {"setFilters <P-3> <A-1> <R-9>", "makeRequest", "getNumberRows", "string 0 20", "string 0 16",
                    "string 0 23", "string 0 28", "int 0 7", "int 0 9", "cleardataList"}));
    EXPECT_EQ(trace.Texts("kx3tpagt", "TakeSample"),
              (std::vector<std::string>{"PolicyGroupNameKey <Web shop> PolicyGroupIdKey <G-17> PolicyIdKey <P-3> "
                                        "AgentIdKey <A-1> relMapIdKey<R-9>"}));
    // Each of the two int reads is traced twice by setValue, with two blanks before the value.
    EXPECT_EQ(trace.Texts("kx3tpagt", "setValue"),
              (std::vector<std::string>{"tvcount value set to  -1", "tvcount value set to  -1",
                                        "tfcount value set to  4", "tfcount value set to  4"}));
}

}  // namespace
