// What the host writes to the trace: the row-object dump and the request's
// conditions, and the worker count taken from the environment.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework_fixture.h"
#include "ras1.h"

namespace {

// Sends the trace to a private file with the given levels for one test.
class PrivateTrace {
public:
    explicit PrivateTrace(const char* levels) {
        char name[] = "/tmp/kx3_framework_traceXXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        path_ = name;
        ras1::SetFile(path_.c_str(), 0);
        ras1::Configure(levels);
    }
    ~PrivateTrace() {
        ras1::Configure("error");
        ras1::SetFile(nullptr, 0);
        std::remove(path_.c_str());
    }
    // Messages written by one function of unit "hoa", in order.
    std::vector<std::string> Messages(const std::string& function) const {
        std::ifstream in(path_);
        std::vector<std::string> messages;
        const std::string marker = " hoa " + function + ": ";
        for (std::string line; std::getline(in, line);) {
            size_t at = line.find(marker);
            if (at != std::string::npos) messages.push_back(line.substr(at + marker.size()));
        }
        return messages;
    }

private:
    std::string path_;
};

RequestCondition IntegerCondition(const char* column, _IntfOper op, int32_t value) {
    RequestCondition condition;
    condition.column = column;
    condition.op = op;
    condition.dataType = FLT1_TYPE_INTEGER;
    condition.number = value;
    condition.plain = std::to_string(value);
    return condition;
}

RequestCondition CharCondition(const char* column, _IntfOper op, const std::string& value, size_t width) {
    RequestCondition condition;
    condition.column = column;
    condition.op = op;
    condition.dataType = FLT1_TYPE_CHAR;
    condition.text.assign(width, ' ');
    std::copy(value.begin(), value.end(), condition.text.begin());
    condition.plain = value;
    return condition;
}

TEST(Trace, PrintSelfDumpsTheObjectItsThresholdsAndItsRows) {
    PrivateTrace trace("error,hoa=detail");
    TestManager manager;
    RequestDetail detail(3, "TESTTAB", {IntegerCondition("COUNT", INTF_GE, 2), CharCondition("CODE", INTF_NE, "Z", 10)});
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
              trace.Messages("PrintSelf"));
    EXPECT_EQ((std::vector<std::string>{"\tthreshold COUNT >= 2 (type 496)",
                                        "\tthreshold CODE <> \"Z         \" (type 452, length 10)"}),
              trace.Messages("DumpThresholds"));
}

TEST(Trace, NothingIsDumpedBelowTheDetailLevel) {
    PrivateTrace trace("error");
    TestManager manager;
    TestRowObject object(nullptr, nullptr, &manager);
    object.PrintSelf();
    object.DumpThresholds();
    EXPECT_TRUE(trace.Messages("PrintSelf").empty());
    EXPECT_TRUE(trace.Messages("DumpThresholds").empty());
}

TEST(Workers, CountComesFromKX3WorkersWhenValid) {
    struct Case {
        const char* value;
        int workers;
    };
    const Case cases[] = {{"2", 2}, {"1", 1}, {"64", 64}, {"0", 4}, {"65", 4}, {"two", 4}, {"3x", 4}, {"", 4}};
    for (const Case& c : cases) {
        hoa::ResetForTest();
        setenv("KX3_WORKERS", c.value, 1);
        hoa::StartWorkers(0);
        EXPECT_EQ(c.workers, hoa::WorkerCount()) << "KX3_WORKERS=" << c.value;
        hoa::StopWorkers();
    }
    unsetenv("KX3_WORKERS");
    hoa::StartWorkers(0);
    EXPECT_EQ(4, hoa::WorkerCount());
    hoa::StartWorkers(2);  // already running: unchanged
    EXPECT_EQ(4, hoa::WorkerCount());
    hoa::ResetForTest();
}

}  // namespace
