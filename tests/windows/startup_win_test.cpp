// Start-up's Windows paths: the agent name from the computer name, the files
// in the executable's directory, the backslash configuration path and the
// tokenizer on the runtime's strtok.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "agent/kx3platform.h"
#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "temp_dir.h"
#include "trace_capture.h"
#include "util/kx3util.h"

namespace {

// The module path up to and including its last backslash; with no backslash, find_last_of gives
// npos and npos + 1 is 0, so the result is empty.
std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text = path;
    return text.substr(0, text.find_last_of('\\') + 1);
}

std::string ComputerName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The size is in characters and includes room for the terminator.
    DWORD size = sizeof name;
    EXPECT_TRUE(GetComputerNameA(name, &size));
    return name;
}

}  // namespace

TEST(WindowsStartup, AgentNameIsTheComputerName) {
    char name[32];
    // Filled with 'x' so the comparison only passes if the function terminates the name itself.
    std::memset(name, 'x', sizeof name);
    kx3AgentNameFromSystem(name, sizeof name);
    EXPECT_EQ(std::string(name), ComputerName().substr(0, 24));
    char small[5];
    kx3AgentNameFromSystem(small, sizeof small);
    // A five-byte buffer keeps four characters and the terminator.
    EXPECT_EQ(std::string(small), ComputerName().substr(0, 4));
}

TEST(WindowsStartup, MessageAndHistoryFilesLieInTheExecutablesDirectoryWhichBecomesTheWorkingDirectory) {
    SetCurrentDirectoryA("C:\\");
    // With the variable unset, the default message file name is used.
    ScopedEnv message("KX3_MSG_FILE_NAME", nullptr);
    prepareMsgFileName();
    prepareHistFileName();
    const std::string dir = ExecutableDirectory();
    EXPECT_EQ(std::string(KX3_MsgFileName), dir + "kx3msg.log");
    EXPECT_EQ(std::string(KX3_InstanceHistDataFile), dir + "instagg.dat");
    EXPECT_EQ(std::string(KX3_AggregateHistDataFile), dir + "aggragg.dat");
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // GetCurrentDirectoryA gives no trailing backslash, so one is added before comparing.
    EXPECT_EQ(std::string(cwd) + "\\", dir);
}

TEST(WindowsStartup, FileNamesAreCutAt260Bytes) {
    std::string longName(400, 'n');
    ScopedEnv message("KX3_MSG_FILE_NAME", longName.c_str());
    prepareMsgFileName();
    // The 400-byte name is cut to 259 characters, which with its terminator fills 260 bytes.
    EXPECT_EQ(std::strlen(KX3_MsgFileName), 259u);
}

TEST(WindowsStartup, ConfigurationPathUsesABackslash) {
    ScopedEnv home("KX3_JAVA_HOME", "C:\\java");
    ScopedEnv classPath("KX3_CLASSPATH", "C:\\kx3\\lib");
    ScopedEnv configDir("KX3_CONFIG_DIR", "C:\\kx3\\config");
    // The agent name is set directly, as the configuration file name is built from it.
    std::strcpy(kx3_agent_name, "WINHOST");
    ASSERT_TRUE(kx3ReadEnvironment());
    EXPECT_STREQ(KX3_ConfigPath, "C:\\kx3\\config\\WINHOST_x3.cfg");
}

TEST(WindowsStartup, TokenizerTracesEachTokenAndKeepsItsPositionPerThread) {
    TraceCapture trace("error,kx3util=error+row");
    char delimiters[] = "^\n";
    char text[] = "a^bc^\n";
    EXPECT_STREQ(kx3_strtok(text, delimiters), "a");
    EXPECT_STREQ(kx3_strtok(nullptr, delimiters), "bc");
    // The trailing "^\n" holds only delimiters, so the string ends after "bc", and asking again
    // still gives null.
    EXPECT_EQ(kx3_strtok(nullptr, delimiters), nullptr);
    EXPECT_EQ(kx3_strtok(nullptr, delimiters), nullptr);
    EXPECT_EQ(trace.CountMessage("Returning tok <a>"), 1);
    EXPECT_EQ(trace.CountMessage("Returning tok <bc>"), 1);
    // A thread that never began a string gets no token, not a crash.
    char* fromOther = reinterpret_cast<char*>(1);
    std::thread other([&] { fromOther = kx3_strtok(nullptr, delimiters); });
    other.join();
    EXPECT_EQ(fromOther, nullptr);
}
