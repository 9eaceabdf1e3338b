// What the host writes to the trace: the row-object dump and the request's
// conditions, and the worker count taken from the environment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "conditions.h"
#include "framework_fixture.h"
#include "ras1.h"
#include "trace_capture.h"

namespace {

// The expected dump has a header with address, id and handle, then the table line. count=1 and
// allocated=10 come from one insert with the increment of 10. The name prints at its full 16
// characters and the code blank-padded to 10.
TEST(Trace, PrintSelfDumpsTheObjectItsThresholdsAndItsRows) {
    // With hoa traced at the detail level the dumps appear. With "error" alone they stay silent.
    TraceCapture trace("error,hoa=detail");
    TestManager manager;
    RequestDetail detail(3, "TESTTAB", {IntegerCondition("COUNT", INTF_GE, 2), TextCondition("CODE", INTF_NE, "Z", 10, FLT1_TYPE_CHAR)});
    TestRowObject object(&detail, nullptr, &manager);
    TestRow full = MakeRow("abcdefghijklmnop", 7, "X1");
    object.InsertRow(reinterpret_cast<char*>(&full));
    object.PrintSelf();

    char header[64];
    std::snprintf(header, sizeof header, "cthoa @%p <%u,%u>", static_cast<void*>(&object), object.GetId(),
                  object.GetHandle());
    EXPECT_EQ((std::vector<std::string>{header, "\t::appl=KX3,table=TESTTAB,interval=0,samptype=0", "\t_data {",
                                        "\t\tcount=1, allocated=10, allocSize=10", "\t\t{",
                                        "\t\tname=\"abcdefghijklmnop\"", "\t\tcount=7", "\t\tcode=\"X1        \"",
                                        "\t\t}", "}"}),
              trace.Texts("hoa", "PrintSelf"));
    // Thresholds print in the request's order, with text values shown padded to their declared
    // length.
    EXPECT_EQ((std::vector<std::string>{"\tthreshold COUNT >= 2 (type 496)",
                                        "\tthreshold CODE <> \"Z         \" (type 452, length 10)"}),
              trace.Texts("hoa", "DumpThresholds"));
}

TEST(Trace, NothingIsDumpedBelowTheDetailLevel) {
    TraceCapture trace("error");
    TestManager manager;
    TestRowObject object(nullptr, nullptr, &manager);
    object.PrintSelf();
    object.DumpThresholds();
    EXPECT_TRUE(trace.Texts("hoa", "PrintSelf").empty());
    EXPECT_TRUE(trace.Texts("hoa", "DumpThresholds").empty());
}

// Values 1 to 64 are taken as given. 0, 65, words, trailing junk and empty all fall back to 4.
TEST(Workers, CountComesFromKX3WorkersWhenValid) {
    struct Case {
        const char* value;
        int workers;
    };
    const Case cases[] = {{"2", 2}, {"1", 1}, {"64", 64}, {"0", 4}, {"65", 4}, {"two", 4}, {"3x", 4}, {"", 4}};
    for (const Case& c : cases) {
        hoa::ResetForTest();
        setenv("KX3_WORKERS", c.value, 1);
        // StartWorkers(0) takes the count from the environment; with KX3_WORKERS unset it yields
        // 4.
        hoa::StartWorkers(0);
        EXPECT_EQ(c.workers, hoa::WorkerCount()) << "KX3_WORKERS=" << c.value;
        hoa::StopWorkers();
    }
    unsetenv("KX3_WORKERS");
    hoa::StartWorkers(0);
    EXPECT_EQ(4, hoa::WorkerCount());
    // A start while the workers are running is ignored, so the count stays at the first start's 4.
    hoa::StartWorkers(2);  // already running: unchanged
    EXPECT_EQ(4, hoa::WorkerCount());
    hoa::ResetForTest();
}

}  // namespace
