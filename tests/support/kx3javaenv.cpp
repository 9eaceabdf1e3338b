/*
 * Prepares the process for in-process Java tests and exchanges files with the Java test classes.
 * StartTestVirtualMachine makes a scratch directory, fills the agent's settings, passes the
 * scenario path to the virtual machine through KX3_JVM_OPTIONS and loads it. Scenario::Write and
 * RecordedCalls then use the scenario and calls paths it stored. Those paths stay empty until
 * StartTestVirtualMachine has run, so it must come first.
 */
#include "kx3javaenv.h"

#include <cstdlib>
#include <fstream>
#include <memory>

#include "base/kx3settings.h"
#include "hoa.h"
#include "jni/kx3sjni.h"
#include "temp_dir.h"

namespace {

// Made at start and removed at exit with the files below.
std::unique_ptr<TempDir> g_dir;
std::string g_scenarioPath;
std::string g_callsPath;

}  // namespace

void StartTestVirtualMachine() {
    g_dir = std::make_unique<TempDir>();
    g_scenarioPath = g_dir->File("scenario");
    g_callsPath = g_dir->File("calls");
    UseTestSettings(TestClassPath(), g_dir->File("msg.log"));
    // Set before loadVM below, so the option is in place when the machine starts.
    setenv("KX3_JVM_OPTIONS", ("-Dkx3.test.scenario=" + g_scenarioPath).c_str(), 1);
    SetSetting(KX3_InstanceHistDataFile, "/hist/instagg.dat");
    SetSetting(KX3_AggregateHistDataFile, "/hist/aggragg.dat");
    SetSetting(KX3_DatabaseType, "DB2");
    SetSetting(KX3_DatabaseHostName, "dbhost");
    SetSetting(KX3_DatabasePort, "50000");
    SetSetting(KX3_DatabaseName, "KX3DB");
    SetSetting(KX3_DatabaseUserId, "dbuser");
    SetSetting(KX3_DatabasePassword, "db-secret");
    // These two numbers and the database settings above are the fields that testsettings::kSetupDB
    // expects the Java side to record, in that order.
    KX3_HoursDisplay = 12;
    KX3_SummarizationInterval = 15;
    HOA_SetHostname("collhost");
    HOA_SetNodeType("X3");
    SimpleJNI::loadVM();
    // Resetting g_dir runs the TempDir destructor, which removes the directory and every file in
    // it when the process exits.
    std::atexit([] { g_dir.reset(); });
}

Scenario& Scenario::Row(const std::vector<std::optional<std::string>>& cells) {
    std::string line = "row";
    // Cells follow the word row, each after a tab, and a null cell becomes backslash N; for
    // example, {"a", nullopt} gives row, tab, a, tab, \N.
    for (const auto& cell : cells) line += "\t" + (cell ? *cell : std::string("\\N"));
    return Line(line);
}

void Scenario::Write() const {
    // Opening with trunc and closing at once empties the calls file, so RecordedCalls sees only
    // the calls made after this scenario.
    std::ofstream(g_callsPath, std::ios::trunc).flush();
    std::ofstream out(g_scenarioPath, std::ios::trunc);
    // The calls line comes first and names the file where the Java side records its calls.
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
    // The recorded lines must match exactly, so keep the two spaces after the class name.
    return {"construct " + javaClass + "  " + testsettings::kLogin + " " + testsettings::kPassword,
            std::string("setupJKS ") + testsettings::kKeyStore + " " + testsettings::kKeyStorePassword,
            testsettings::kSetupDB};
}

