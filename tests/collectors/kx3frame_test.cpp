// The collector frame with a real Java virtual machine, shown on WRMAPP and on
// test collectors: the failure table, the statistics, the request's
// conditions, the record reused from row to row, null and long cells, and
// the keyed collector's keys reaching Java.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collectors/kx3frame.h"
#include "fields.h"
#include "kx3javatest.h"
#include "kx3keyedprobe.h"
#include "tables/kx3tables.h"
#include "trace_capture.h"

namespace {

// Takes calls by value and appends more, so expected lists are built up without changing the
// caller's copy: set-up calls, then "makeRequest" and "getNumberRows", then each row's reads.
std::vector<std::string> Calls(std::vector<std::string> calls, const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

// The third cell, read as phit, is 5, 20 and 30 for alpha, beta and gamma, so PHIT > 10 keeps beta
// and gamma and PHIT >= 20 does the same. Call recording is on, so tests can compare the Java
// calls made.
Scenario ThreeRows() {
    Scenario scenario;
    scenario.RecordCalls()
        .Row({"c0", "alpha", "5", "1", "2", "3", "4", "5"})
        .Row({"c0", "beta", "20", "1", "2", "3", "4", "5"})
        .Row({"c0", "gamma", "30", "1", "2", "3", "4", "5"});
    return scenario;
}

// The reads expected for one WRMAPP row: column 1 as a string, then columns 2 to 7 as integers.
// Row 1 gives "string 1 1", "int 1 2" … "int 1 7". Column 0 is never read.
std::vector<std::string> ReadsOfRow(int row) {
    std::vector<std::string> reads = {"string " + std::to_string(row) + " 1"};
    for (int c = 2; c <= 7; ++c) reads.push_back("int " + std::to_string(row) + " " + std::to_string(c));
    return reads;
}

class Frame : public JavaCollectorTest {};

struct FailureCase {
    const char* name;
    std::vector<std::string> directives;  // "fail step", "throw step", "count n"
    // The calls recorded after the set-up steps; empty when a set-up step stops the sample.
    std::vector<std::string> callsAfterSetUp;
    size_t setUpCalls;  // how many of construct, setupJKS, setupDB happen
};

// Each case makes one step of the Java request fail, throw, or report 0 or -1 rows. In every case
// the sample has no rows, the request count does not rise, and the calls stop at the failing step,
// so no "cleardataList" is recorded.
TEST_F(Frame, AFailedStepEndsTheSampleWithoutRowsClearingOrCounting) {
    const std::vector<FailureCase> cases = {
        {"construct fails", {"throw construct"}, {}, 1},
        {"key store fails", {"fail setupJKS"}, {}, 2},
        {"setupDB fails", {"fail setupDB"}, {}, 3},
        {"setupDB throws", {"throw setupDB"}, {}, 3},
        {"makeRequest fails", {"fail makeRequest"}, {"makeRequest"}, 3},
        {"makeRequest throws", {"throw makeRequest"}, {"makeRequest"}, 3},
        {"no rows", {"count 0"}, {"makeRequest", "getNumberRows"}, 3},
        {"row count -1", {"count -1"}, {"makeRequest", "getNumberRows"}, 3},
        {"row count fails", {"fail getNumberRows"}, {"makeRequest", "getNumberRows"}, 3},
        {"row count throws", {"throw getNumberRows"}, {"makeRequest", "getNumberRows"}, 3},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario scenario = ThreeRows();
        for (const std::string& directive : c.directives) {
            // A directive is split at its first blank. "count -1" gives the verb "count" and the
            // argument "-1", which stoi turns into -1.
            const size_t blank = directive.find(' ');
            const std::string verb = directive.substr(0, blank), argument = directive.substr(blank + 1);
            if (verb == "fail") scenario.Fail(argument);
            if (verb == "throw") scenario.Throw(argument);
            if (verb == "count") scenario.Count(std::stoi(argument));
        }
        scenario.Write();
        // The count is read before this case's sample, so the check below shows that this sample
        // added nothing, whatever earlier cases counted.
        const int counted = RequestsCounted();
        hoa::Sample sample = SampleOnce("WRMAPP");
        EXPECT_EQ(sample.count, 0);
        EXPECT_EQ(RequestsCounted(), counted);
        std::vector<std::string> setUp = SetUpCalls("WRMApp");
        // Cuts the full set-up list to the steps that ran. For "key store fails", resize(2) keeps
        // construct and setupJKS.
        setUp.resize(c.setUpCalls);
        EXPECT_EQ(RecordedCalls(), Calls(setUp, c.callsAfterSetUp));
    }
}

// The scenario sleeps 30 ms. RequestSeconds is the average time multiplied by the count, so its
// growth over this one request must cover the sleep. The expected calls show all three rows read
// before a single cleardataList.
TEST_F(Frame, ARequestWithRowsIsClearedAndCountedOnceWithItsDuration) {
    ThreeRows().Sleep(30).Write();
    const int counted = RequestsCounted();
    const long double seconds = RequestSeconds();
    hoa::Sample sample = SampleOnce("WRMAPP");
    ASSERT_EQ(sample.count, 3);
    EXPECT_EQ(RequestsCounted(), counted + 1);
    EXPECT_GE(RequestSeconds() - seconds, 0.030L);
    std::vector<std::string> expected = Calls(SetUpCalls("WRMApp"), {"makeRequest", "getNumberRows"});
    for (int r = 0; r < 3; ++r) expected = Calls(expected, ReadsOfRow(r));
    expected.push_back("cleardataList");
    EXPECT_EQ(RecordedCalls(), expected);
    // Text cells are padded with blanks to appname's 256-byte width. Row 2 is gamma.
    EXPECT_EQ(TextField(sample, 2, "appname"), Padded("gamma", 256));
}

// The clear comes after every row has been read, so its failure still lets the three rows through
// and the request is still counted.
TEST_F(Frame, AFailingClearStillDeliversAndCountsTheRows) {
    ThreeRows().Fail("cleardataList").Write();
    const int counted = RequestsCounted();
    EXPECT_EQ(SampleOnce("WRMAPP").count, 3);
    EXPECT_EQ(RequestsCounted(), counted + 1);
}

// The conditions are applied after reading. All three rows are read, so the call list matches the
// unfiltered one. Alpha is refused by PHIT > 10, yet beta and gamma are still read after it.
TEST_F(Frame, TheRequestsConditionsFilterTheRowsAndARefusedRowDoesNotStopTheLoop) {
    ThreeRows().Write();
    hoa::Sample sample = SampleOnce("WRMAPP", {{"PHIT", INTF_GT, "10"}});
    ASSERT_EQ(sample.count, 2);
    EXPECT_EQ(TextField(sample, 0, "appname"), Padded("beta", 256));
    EXPECT_EQ(TextField(sample, 1, "appname"), Padded("gamma", 256));
    std::vector<std::string> expected = Calls(SetUpCalls("WRMApp"), {"makeRequest", "getNumberRows"});
    for (int r = 0; r < 3; ++r) expected = Calls(expected, ReadsOfRow(r));
    expected.push_back("cleardataList");
    EXPECT_EQ(RecordedCalls(), expected);

    // APPNAME = alpha keeps one row. PHIT > 100 refuses all three, which gives an empty sample
    // rather than a failure.
    EXPECT_EQ(SampleOnce("WRMAPP", {{"APPNAME", INTF_EQ, "alpha"}}).count, 1);
    EXPECT_EQ(SampleOnce("WRMAPP", {{"PHIT", INTF_GT, "100"}}).count, 0);
}

// A 300-character name is cut to 256 bytes and does not spill into phit, which still reads 1. A
// null cell, written as "\N", gives an all-blank text and an integer 0.
TEST_F(Frame, NullCellsGiveBlanksAndLongCellsAreCutAtTheWidth) {
    const std::string longName(300, 'L');
    Scenario()
        .Row({"c0", longName, "1", "2", "3", "4", "5", "6"})
        .Row({"c0", std::nullopt, std::nullopt, "2", "3", "4", "5", "6"})
        .Write();
    hoa::Sample sample = SampleOnce("WRMAPP");
    ASSERT_EQ(sample.count, 2);
    EXPECT_EQ(TextField(sample, 0, "appname"), std::string(256, 'L'));
    EXPECT_EQ(IntField(sample, 0, "phit"), 1);  // the next field is its own
    EXPECT_EQ(TextField(sample, 1, "appname"), std::string(256, ' '));
    EXPECT_EQ(IntField(sample, 1, "phit"), 0);
}

TEST_F(Frame, RowsBuiltInDifferentSecondsCarryDifferentTimes) {
    // Row 0 is held for 1.1 s after its time is taken, so row 1's sdate_time falls in a later
    // second. originnode stays the same on every row.
    ThreeRows().Pause(0, 1100).Write();  // while row 0 is read, after its time is taken
    hoa::Sample sample = SampleOnce("WRMAPP");
    ASSERT_EQ(sample.count, 3);
    EXPECT_LT(TextField(sample, 0, "sdate_time"), TextField(sample, 1, "sdate_time"));
    EXPECT_EQ(TextField(sample, 0, "originnode"), TextField(sample, 2, "originnode"));
}

// Restarting the workers with one thread leaves a thread that holds no bridge. g_failNextBridge
// makes its first bridge lookup fail, so the first sample succeeds as a call but has no rows,
// makes no Java calls, is not counted, and traces the error. The second sample on the same request
// gets its bridge and all three rows.
TEST_F(Frame, WithoutABridgeTheSampleEndsUncountedAndTheNextOneWorks) {
    TraceCapture trace("error,kx3waagt=error+flow");
    hoa::StopWorkers();  // fresh worker threads hold no bridge yet
    hoa::StartWorkers(1);
    ThreeRows().Write();
    std::string error;
    unsigned long id = hoa::OpenRequest("WRMAPP", {}, &error);
    ASSERT_NE(id, 0u) << error;
    const int counted = RequestsCounted();

    g_failNextBridge = true;
    hoa::Sample sample;
    ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
    // The flag having been reset shows that the bridge lookup was reached.
    EXPECT_FALSE(g_failNextBridge) << "the bridge was asked for";
    EXPECT_EQ(sample.count, 0);
    EXPECT_EQ(RequestsCounted(), counted);
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(trace.Texts("kx3waagt", "TakeSample"),
              (std::vector<std::string>{"Entry", "Error: getThreadInstance failed.", "Exit"}));

    ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
    EXPECT_EQ(sample.count, 3);
    EXPECT_EQ(RequestsCounted(), counted + 1);
    EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
}

// At the "all" level, TakeSample traces one "Database call returns rows." for each row between
// Entry and Exit. DescribeTable runs before the capture starts, so the one Entry/Exit pair of the
// constructor and destructor comes from the request's own object.
TEST_F(Frame, TracesEveryRowAtDetailLevelAndEveryExitAtFlowLevel) {
    std::vector<ColumnInfo> columns;
    ASSERT_TRUE(hoa::DescribeTable("WRMAPP", &columns, nullptr));  // its row object is not the request's
    TraceCapture trace("error,kx3waagt=all");
    ThreeRows().Write();
    ASSERT_EQ(SampleOnce("WRMAPP").count, 3);
    EXPECT_EQ(trace.Texts("kx3waagt", "TakeSample"),
              (std::vector<std::string>{"Entry", "Database call returns rows.", "Database call returns rows.",
                                        "Database call returns rows.", "Exit"}));
    EXPECT_EQ(trace.Texts("kx3waagt", "TakeSampleConstructor"), (std::vector<std::string>{"Entry", "Exit"}));
    EXPECT_EQ(trace.Texts("kx3waagt", "TakeSampleDestructor"), (std::vector<std::string>{"Entry", "Exit"}));
}

// Two requests on different tables are each sampled 20 times from two threads at once. The WRMAPP
// one, filtered to PHIT >= 20, must give 2 rows every time and CATAPP 3; any failed or wrong-sized
// sample raises the atomic counter.
TEST_F(Frame, ConcurrentRequestsOnTwoThreadsEachGetTheirRows) {
    ThreeRows().Write();
    std::string error;
    const unsigned long app = hoa::OpenRequest("WRMAPP", {{"PHIT", INTF_GE, "20"}}, &error);
    const unsigned long cat = hoa::OpenRequest("CATAPP", {}, &error);
    ASSERT_NE(app, 0u);
    ASSERT_NE(cat, 0u);
    std::atomic<int> wrong{0};
    auto sampler = [&wrong](unsigned long id, int expected) {
        for (int i = 0; i < 20; ++i) {
            hoa::Sample sample;
            std::string why;
            if (!hoa::SampleRequest(id, &sample, &why) || sample.count != expected) ++wrong;
        }
    };
    std::thread first(sampler, app, 2), second(sampler, cat, 3);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(hoa::CloseRequest(app, &error));
    EXPECT_TRUE(hoa::CloseRequest(cat, &error));
}

// A collector whose mapping leaves ALERTT alone and which writes into the
// record it is given: the next row shows whether the record was cleared.
class ReuseProbe : public kx3_wrmapp_base {
public:
    ReuseProbe(RequestDetail* detail, ContextInfo* info, TableManager* manager)
        : kx3_wrmapp_base(detail, info, manager) {}
    // Maps only appname, as text from Java column 1, and phit, as an integer from column 2, and
    // gives the offset of sdate_time for the row's time. alertt and avgrt are left untouched by
    // the mapping. It asks the same Java class as WRMAPP, so ThreeRows serves it.
    void TakeSample() override {
        static RAS1_EPB epb("kx3rpagt", "TakeSample");
        using Record = kx3_wrmapp_data_t;
        // Each cell gives its kind, its offset and width in the record, and the Java column it is
        // read from, here 1 and 2.
        static constexpr kx3_cell cells[] = {
            {kx3_cell::Text, offsetof(Record, appname), sizeof(Record::appname), 1},
            {kx3_cell::Integer, offsetof(Record, phit), sizeof(Record::phit), 2},
        };
        static const kx3_java_request request = {
            "com/vorn/halden/kx3/WRMApp", kx3frame::SetUpDatabase, kx3frame::kNoBridgeText, nullptr,
            offsetof(Record, sdate_time), cells, 2};
        kx3_TakeJavaSample<kx3_wrmapp_base, Record>(*this, request, epb);
    }
    // Writes alertt after the row has been passed to the base AddData. The value can therefore
    // only appear in the next row, and only if the record is not cleared in between: row 0 leaves
    // 1000, and row 1 leaves 1001.
    int AddData(kx3_wrmapp_data_t* rows, int count) override {
        int status = kx3_wrmapp_base::AddData(rows, count);
        rows->alertt = 1000 + added_++;
        return status;
    }

private:
    int added_ = 0;
};

class ReuseProbeManager : public TableManager {
public:
    ReuseProbeManager() : TableManager("KX3", "KX3REUSEPROBE") {}
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override {
        return new ReuseProbe(detail, info, this);
    }
};

// The manager is static so it stays alive after registration. Row 0's zero alertt and avgrt show
// that the record is zeroed at the start of a sample. Rows 1 and 2 carrying 1000 and 1001 show
// that it is not cleared between rows. The second sample starting at 0 shows that the zeroing
// happens on every sample.
TEST_F(Frame, TheRecordIsZeroedOnceAndReusedWithoutClearingBetweenRows) {
    static ReuseProbeManager manager;
    ASSERT_EQ(TableManager::RegisterWithManager(&manager), HOA_STATUS_OK);
    ThreeRows().Write();
    hoa::Sample sample = SampleOnce("KX3REUSEPROBE");
    ASSERT_EQ(sample.count, 3);
    EXPECT_EQ(IntField(sample, 0, "alertt"), 0);     // zeroed at the start of the sample
    EXPECT_EQ(IntField(sample, 0, "avgrt"), 0);
    EXPECT_EQ(IntField(sample, 1, "alertt"), 1000);  // what row 0 left behind
    EXPECT_EQ(IntField(sample, 2, "alertt"), 1001);
    EXPECT_EQ(IntField(sample, 2, "phit"), 30);
    hoa::Sample next = SampleOnce("KX3REUSEPROBE");  // a new sample starts from zero again
    ASSERT_EQ(next.count, 3);
    EXPECT_EQ(IntField(next, 0, "alertt"), 0);
}

// The request's conditions become Java keys. PCYGRPID = "G1   " reaches Java trimmed as G1, and
// PCYID <> P1 gives P1; "setFilters G1 P1" follows only construct and setupJKS and comes before
// makeRequest. Each row reads columns 1, 3 and 4 as strings and column 2 as an integer. Row 1 (P1)
// is read and then refused, which leaves two rows.
TEST_F(Frame, AKeyedCollectorHandsItsKeysToJava) {
    static KeyedProbeManager manager;
    ASSERT_EQ(TableManager::RegisterWithManager(&manager), HOA_STATUS_OK);
    TraceCapture trace("error,kx3kpagt=all");
    Scenario()
        .RecordCalls()
        .Row({"c0", "value-1", "7", "G1", "P2"})
        .Row({"c0", "value-2", "8", "G1", "P1"})  // fails the request's PCYID <> P1
        .Row({"c0", "value-3", "9", "G1", "P3"})
        .Write();
    const int counted = RequestsCounted();
    hoa::Sample sample = SampleOnce("KX3KEYPROBE", {{"PCYGRPID", INTF_EQ, "G1   "}, {"PCYID", INTF_NE, "P1"}});
    ASSERT_EQ(sample.count, 2);
    EXPECT_EQ(TextField(sample, 1, "value"), Padded("value-3", 256));
    EXPECT_EQ(IntField(sample, 1, "property"), 9);
    EXPECT_EQ(RequestsCounted(), counted + 1);
    EXPECT_EQ(RecordedCalls(),
              (std::vector<std::string>{SetUpCalls("KeyedProbe")[0], SetUpCalls("KeyedProbe")[1], "setFilters G1 P1",
                                        "makeRequest", "getNumberRows", "string 0 1", "string 0 3", "string 0 4",
                                        "int 0 2", "string 1 1", "string 1 3", "string 1 4", "int 1 2",
                                        "string 2 1", "string 2 3", "string 2 4", "int 2 2", "cleardataList"}));
    const std::vector<std::string> texts = trace.Texts("kx3kpagt", "TakeSample");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Keys <G1> <P1>"), texts.end());

    // Without its second key the request gets no rows and Java is not asked.
    Scenario().RecordCalls().Row({"c0", "value-1", "7"}).Write();
    // With the second key missing, the sample ends empty before any Java call, construct included,
    // and the request count stays where the first sample left it.
    EXPECT_EQ(SampleOnce("KX3KEYPROBE", {{"PCYGRPID", INTF_EQ, "G1"}}).count, 0);
    EXPECT_TRUE(RecordedCalls().empty());
    EXPECT_EQ(RequestsCounted(), counted + 1);
}

}  // namespace
