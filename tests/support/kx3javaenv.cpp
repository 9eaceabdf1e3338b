#include "kx3javaenv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "agent/kx3settings.h"
#include "hoa.h"
#include "jni/kx3sjni.h"
#include "temp_dir.h"

namespace {

// Made at start and removed at exit with the files below.
std::unique_ptr<TempDir> g_dir;
std::string g_scenarioPath;
std::string g_callsPath;

template <size_t N>
void Set(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::strncpy(field, value.c_str(), N - 1);
}

}  // namespace

void StartTestVirtualMachine() {
    g_dir = std::make_unique<TempDir>();
    g_scenarioPath = g_dir->File("scenario");
    g_callsPath = g_dir->File("calls");
    setenv("KX3_LIBJVM", KX3_TEST_LIBJVM, 0);
    setenv("KX3_JVM_OPTIONS", ("-Dkx3.test.scenario=" + g_scenarioPath).c_str(), 1);
    Set(KX3_JavaHome, KX3_TEST_JAVA_HOME);
    Set(KX3_CLASSPATH, TestClassPath());
    Set(KX3_JDBCPath, "");
    Set(KX3_MsgFileName, g_dir->File("msg.log"));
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
    std::atexit([] { g_dir.reset(); });
}

Scenario& Scenario::Row(const std::vector<std::optional<std::string>>& cells) {
    std::string line = "row";
    for (const auto& cell : cells) line += "\t" + (cell ? *cell : std::string("\\N"));
    return Line(line);
}

void Scenario::Write() const {
    std::ofstream(g_callsPath, std::ios::trunc).flush();
    std::ofstream out(g_scenarioPath, std::ios::trunc);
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

