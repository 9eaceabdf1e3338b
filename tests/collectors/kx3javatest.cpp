/*
 * Test support that starts one Java virtual machine whose settings point at per-process temporary
 * files, and hands it scenarios through the file named in the kx3.test.scenario property.
 * Scenario::Write empties the calls file before writing the scenario, so RecordedCalls afterwards
 * holds only the Java calls made since. SampleOnce opens, samples and closes one request.
 * TextField and IntField cut cells out of the flat row buffer by the offsets DescribeTable
 * reports. JavaCollectorTest resets the request layer before and after each test and registers
 * every table before starting two workers.
 */
#include "kx3javatest.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

#include "agent/kx3settings.h"
#include "jni/kx3sjni.h"
#include "kx3loaderorder.h"

namespace {

std::string g_scenarioPath;
std::string g_callsPath;

// Zeroes the whole array and then copies at most N-1 characters, so a long value is cut and the
// field always ends in a NUL.
template <size_t N>
void Set(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::strncpy(field, value.c_str(), N - 1);
}

std::string TempPath(const char* stem) {
    char path[256];
    std::snprintf(path, sizeof path, "/tmp/kx3collectors-%d-%s", static_cast<int>(getpid()), stem);
    return path;
}

// Keeps the columns of the last table described and describes again only when a sample of another
// table is read. An unknown label records a failure and returns a column of offset and width 0.
const ColumnInfo& Column(const hoa::Sample& sample, const std::string& label) {
    static std::vector<ColumnInfo> columns;
    static std::string table;
    if (table != sample.table) {
        std::string error;
        columns.clear();
        if (!hoa::DescribeTable(sample.table, &columns, &error)) ADD_FAILURE() << error;
        table = sample.table;
    }
    for (const ColumnInfo& column : columns)
        if (label == column.name) return column;
    ADD_FAILURE() << "no column " << label << " in " << sample.table;
    static const ColumnInfo none{"", 0, 0, 0};
    return none;
}

}  // namespace

void StartTestVirtualMachine() {
    g_scenarioPath = TempPath("scenario");
    g_callsPath = TempPath("calls");
    // The 0 keeps a KX3_LIBJVM already set in the environment. The options are always overwritten,
    // so the VM reads this process's scenario file. All these settings are made before loadVM.
    setenv("KX3_LIBJVM", KX3_TEST_LIBJVM, 0);
    setenv("KX3_JVM_OPTIONS", ("-Dkx3.test.scenario=" + g_scenarioPath).c_str(), 1);
    Set(KX3_JavaHome, KX3_TEST_JAVA_HOME);
    Set(KX3_CLASSPATH, KX3_TEST_CLASSPATH);
    Set(KX3_JDBCPath, "");
    Set(KX3_MsgFileName, TempPath("msg.log"));
    Set(KX3_OSTR_URL, "");  // the log worker then has no server to reach
    Set(KX3_LoginName, testsettings::kLogin);
    Set(KX3_Password, testsettings::kPassword);
    Set(KX3_keyStoreFileName, testsettings::kKeyStore);
    Set(KX3_keyStoreFilePwd, testsettings::kKeyStorePassword);
    Set(KX3_InstanceHistDataFile, "/hist/instagg.dat");
    Set(KX3_AggregateHistDataFile, "/hist/aggragg.dat");
    Set(KX3_DatabaseType, "DB2");
    Set(KX3_DatabaseHostName, "dbhost");
    Set(KX3_DatabasePort, "50000");
    Set(KX3_DatabaseName, "KX3DB");
    Set(KX3_DatabaseUserId, "dbuser");
    Set(KX3_DatabasePassword, "db-secret");
    KX3_HoursDisplay = 12;
    KX3_SummarizationInterval = 15;
    HOA_SetHostname("collhost");
    HOA_SetNodeType("X3");
    SimpleJNI::loadVM();
    // Each file name carries the process id; the files are removed when the process exits.
    std::atexit([] {
        std::remove(g_scenarioPath.c_str());
        std::remove(g_callsPath.c_str());
        std::remove(TempPath("msg.log").c_str());
    });
}

Scenario& Scenario::Row(const std::vector<std::optional<std::string>>& cells) {
    std::string line = "row";
    // A null cell becomes "\N" on the scenario line.
    for (const auto& cell : cells) line += "\t" + (cell ? *cell : std::string("\\N"));
    return Line(line);
}

void Scenario::Write() const {
    // Emptying the calls file here drops whatever earlier samples recorded.
    std::ofstream(g_callsPath, std::ios::trunc).flush();
    std::ofstream out(g_scenarioPath, std::ios::trunc);
    // Java is told where to record calls only when recording was asked for.
    if (recordCalls_) out << "calls\t" << g_callsPath << "\n";
    for (const std::string& line : lines_) out << line << "\n";
}

std::vector<std::string> RecordedCalls() {
    std::vector<std::string> calls;
    std::ifstream in(g_callsPath);
    std::string line;
    while (std::getline(in, line)) calls.push_back(line);
    return calls;
}

std::vector<std::string> SetUpCalls(const std::string& javaClass) {
    return {"construct " + javaClass + "  " + testsettings::kLogin + " " + testsettings::kPassword,
            std::string("setupJKS ") + testsettings::kKeyStore + " " + testsettings::kKeyStorePassword,
            testsettings::kSetupDB};
}

int RequestsCounted() { return SimpleJNI::global_agent_stats.GetRequestCount(); }

long double RequestSeconds() {
    // Average time multiplied by count gives the total seconds of counted requests; tests compare
    // the difference before and after a sample.
    return SimpleJNI::global_agent_stats.GetAvgResponseTime() * SimpleJNI::global_agent_stats.GetRequestCount();
}

hoa::Sample SampleOnce(const std::string& table, const std::vector<hoa::Condition>& where) {
    hoa::Sample sample;
    std::string error;
    unsigned long id = hoa::OpenRequest(table, where, &error);
    EXPECT_NE(id, 0u) << error;
    // When the open fails, the failure is already recorded and an empty sample with count 0 is
    // returned.
    if (id == 0) return sample;
    EXPECT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
    EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
    return sample;
}

void JavaCollectorTest::SetUp() {
    hoa::ResetForTest();
    for (int status : RegisterAllTables()) ASSERT_EQ(status, 0);
    hoa::StartWorkers(2);
}

void JavaCollectorTest::TearDown() { hoa::ResetForTest(); }

std::string TextField(const hoa::Sample& sample, int row, const std::string& label) {
    const ColumnInfo& column = Column(sample, label);
    // Out-of-range rows and integer columns return a marker text without a failure of their own,
    // so the caller's comparison is what fails. Row r starts at r times rowLength.
    if (row < 0 || row >= sample.count || column.type == COLUMN_TYPE_INTEGER) return "<no such field>";
    const char* record = sample.rows.data() + static_cast<size_t>(row) * static_cast<size_t>(sample.rowLength);
    return std::string(record + column.offset, column.length);
}

int32_t IntField(const hoa::Sample& sample, int row, const std::string& label) {
    const ColumnInfo& column = Column(sample, label);
    if (row < 0 || row >= sample.count || column.type != COLUMN_TYPE_INTEGER) {
        ADD_FAILURE() << "no integer field " << label << " in row " << row;
        return INT32_MIN;
    }
    // Copying the bytes reads the integer without relying on the alignment of its offset in the
    // buffer.
    int32_t value;
    std::memcpy(&value, sample.rows.data() + static_cast<size_t>(row) * static_cast<size_t>(sample.rowLength) + column.offset,
                sizeof value);
    return value;
}
