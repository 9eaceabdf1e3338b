// Fatal start-up conditions of the real kx3agent program: each ends the
// process with status 1 and its message, before the framework runs, and the
// exit handler still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "agent_process.h"
#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// This is the smallest file that passes: all four sections, with a non-secure web service setting.
// Cases that fail on environment variables use it, so the file itself cannot be what fails.
const std::string kValidConfig = "[qzmsconfig]\nKX3QZSEC = NO\n[qzrtconfig]\n[qzdbconfig]\n[qzeuconfig]\n";

// Each case removes some variables and may write a file. The agent must then end with exactly one
// copy of its message.
struct FatalCase {
    const char* name;
    std::vector<std::string> unset;  // variables removed from the environment
    std::string config;              // the configuration file; not written when "-"
    std::string message;             // "%PATH%" stands for the configuration file's path
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

// Each case runs as a separate agent process in a fresh directory.
class FatalStartup : public ::testing::TestWithParam<FatalCase> {
protected:
    // Both KX3_JAVA_HOME and JAVA_HOME are set, so the no_java_home case has to remove both of
    // them to bring out its error. KX3_LIBJVM is not set. Every case is expected to end before
    // loadVM.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        // This is the absolute path the agent reports in its messages. It replaces %PATH% in the
        // expected text.
        configPath_ = dir_.File(AgentNameOfThisHost() + "_x3.cfg");
        environment_ = {
            {"PATH", "/usr/bin:/bin"},
            {"KX3_TRACE", "all"},
            {"KX3_TRACE_FILE", dir_.File("trace.log")},
            {"KX3_CONFIG_DIR", dir_.Path()},
            {"KX3_KEY_FILE", dir_.File("kx3agent.key")},
            {"KX3_JAVA_HOME", "/opt/kx3/java"},
            {"JAVA_HOME", "/opt/java"},
            {"KX3_CLASSPATH", dir_.Path()},
        };
    }

    TempDir dir_;
    std::string configPath_;
    std::map<std::string, std::string> environment_;
};

// Returns messages.size() when the text is absent. The EXPECT_LT checks below rely on that to
// catch a missing message.
size_t IndexOf(const std::vector<std::string>& messages, const std::string& text) {
    return static_cast<size_t>(std::find(messages.begin(), messages.end(), text) - messages.begin());
}

TEST_P(FatalStartup, EndsWithStatusOneBeforeTheFrameworkRuns) {
    const FatalCase& c = GetParam();
    for (const std::string& name : c.unset) environment_.erase(name);
    // When config is "-", no file is written, so the agent finds no configuration file.
    if (c.config != "-") dir_.Write(AgentNameOfThisHost() + "_x3.cfg", c.config);
    std::string message = c.message;
    size_t at = message.find("%PATH%");
    // Replaces 6 characters, the length of "%PATH%", at its first occurrence only.
    if (at != std::string::npos) message.replace(at, 6, configPath_);

    AgentRun run = RunAgent(environment_, dir_.Path(), "TABLES\nQUIT\n");
    std::string trace = ReadFile(dir_.File("trace.log"));
    std::vector<std::string> messages = TraceCapture::MessagesOf(trace);

    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1) << trace;
    // std::count compares whole messages, so the message has to appear exactly once and word for
    // word.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1) << trace;
    // The framework never ran: no loader, no tables, no console, no JVM.
    EXPECT_EQ(trace.find(" kx3main LoadAgents:"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" hoa zelmain:"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("Registered table"), std::string::npos) << trace;
    EXPECT_EQ(trace.find(" kx3sjni loadVM:"), std::string::npos) << trace;
    EXPECT_EQ(run.output, "");
    // The exit handler ran after the error, with no virtual machine to release.
    size_t error = IndexOf(messages, message);
    size_t unloading = IndexOf(messages, "Unloading Java Virtual Machine...");
    EXPECT_LT(error, messages.size());
    EXPECT_LT(unloading, messages.size()) << trace;
    EXPECT_GT(unloading, error);
}

// With only the error level on, the same start-up writes its error and no
// record of another level: no flow events, no detail texts.
TEST_P(FatalStartup, WithOnlyTheErrorLevelWritesNoDetailOrFlowRecord) {
    const FatalCase& c = GetParam();
    for (const std::string& name : c.unset) environment_.erase(name);
    // Narrows the trace to the error level, overriding the "all" set in SetUp.
    environment_["KX3_TRACE"] = "error";
    if (c.config != "-") dir_.Write(AgentNameOfThisHost() + "_x3.cfg", c.config);
    std::string message = c.message;
    size_t at = message.find("%PATH%");
    if (at != std::string::npos) message.replace(at, 6, configPath_);

    AgentRun run = RunAgent(environment_, dir_.Path(), "TABLES\nQUIT\n");
    std::string trace = ReadFile(dir_.File("trace.log"));
    std::vector<std::string> messages = TraceCapture::MessagesOf(trace);

    EXPECT_EQ(run.exitStatus, 1) << trace;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1) << trace;
    // Apart from errors, only the build banner may be written at this level.
    for (const std::string& m : messages)
        EXPECT_TRUE(m.rfind("Error: ", 0) == 0 || m.rfind("build ", 0) == 0) << m;
    // These counts compare whole messages, so they find a message that consists only of one of
    // these texts.
    for (const char* detail : {"Unloading Java Virtual Machine...", "Entry", "Exit"})
        EXPECT_EQ(std::count(messages.begin(), messages.end(), detail), 0) << detail;
}

// The name lambda turns each case's name into the test name. no_java_home removes both Java
// variables. unparsable_file lacks the closing bracket of its header. no_unnamed_instance opens
// with the named instance [[other]], so the sections that follow it belong to that instance.
// required_section_missing leaves out [qzrtconfig].
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalStartup,
    ::testing::Values(
        FatalCase{"no_java_home", {"KX3_JAVA_HOME", "JAVA_HOME"}, kValidConfig,
                  "Error: \"JAVA_HOME\" must be specified.  Ending process."},
        FatalCase{"no_class_path", {"KX3_CLASSPATH"}, kValidConfig,
                  "Error: \"KX3_CLASSPATH\" must be specified.  Ending process."},
        FatalCase{"no_configuration_file", {}, "-",
                  "Error: unable to parse config file \"%PATH%\".  Ending process."},
        FatalCase{"unparsable_file", {}, "[qzmsconfig\nKX3QZSEC = NO\n",
                  "Error: unable to parse config file \"%PATH%\".  Ending process."},
        FatalCase{"no_unnamed_instance", {}, "[[other]]\n[qzmsconfig]\n[qzrtconfig]\n[qzdbconfig]\n",
                  "Error: config file syntax error - no instance found\"%PATH%\".  Ending process."},
        FatalCase{"required_section_missing", {}, "[qzmsconfig]\n[qzdbconfig]\n[qzeuconfig]\n",
                  "Error: config file syntax error - needed section not found \"%PATH%\".  Ending process."}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

// Where the trace goes when the operator needs to see it: standard error
// on request, or when the trace file cannot be opened.
class StartupDiagnostics : public ::testing::Test {
protected:
    // KX3_TRACE is not set here, and no configuration file is written. Tests that need a file
    // write one themselves.
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        environment_ = {
            {"PATH", "/usr/bin:/bin"},
            {"KX3_TRACE_FILE", dir_.File("trace.log")},
            {"KX3_CONFIG_DIR", dir_.Path()},
            {"KX3_KEY_FILE", dir_.File("kx3agent.key")},
            {"JAVA_HOME", "/opt/java"},
            {"KX3_CLASSPATH", dir_.Path()},
        };
    }

    TempDir dir_;
    std::map<std::string, std::string> environment_;
};

TEST_F(StartupDiagnostics, TraceToStandardErrorShowsTheStartupError) {
    environment_["KX3_TRACE_FILE"] = "stderr";
    environment_.erase("KX3_CLASSPATH");
    AgentRun run = RunAgent(environment_, dir_.Path(), "QUIT\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    // KX3_TRACE is unset, yet the error record still reaches standard error. So errors are written
    // when no trace level is asked for.
    std::vector<std::string> messages = TraceCapture::MessagesOf(run.errors);
    ASSERT_FALSE(messages.empty()) << run.errors;
    EXPECT_EQ(messages[0].rfind("build ", 0), 0u) << run.errors;
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Error: \"KX3_CLASSPATH\" must be specified.  Ending process."), 1)
        << run.errors;
    // A file that is not there reads as empty, so a size of zero means no file named stderr was
    // made.
    EXPECT_FALSE(ReadFile(dir_.File("stderr")).size()) << "no file named stderr";
}

TEST_F(StartupDiagnostics, UnopenableTraceFileFallsBackToStandardErrorWithItsReason) {
    // The missing subdirectory makes the open fail with "No such file or directory". The notice
    // quotes that reason.
    const std::string file = dir_.File("missing/trace.log");
    environment_["KX3_TRACE_FILE"] = file;
    AgentRun run = RunAgent(environment_, dir_.Path(), "QUIT\n");  // no configuration file
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "");
    std::vector<std::string> messages = TraceCapture::MessagesOf(run.errors);
    // The fallback notice comes first, even before the build banner. The parse error caused by the
    // missing configuration file follows them.
    ASSERT_GE(messages.size(), 2u) << run.errors;
    EXPECT_EQ(messages[0], "Error: cannot open trace file \"" + file +
                               "\": No such file or directory; the trace goes to standard error.");
    EXPECT_EQ(messages[1].rfind("build ", 0), 0u) << run.errors;
    const std::string parse = "Error: unable to parse config file \"" + dir_.File(AgentNameOfThisHost() + "_x3.cfg") +
                              "\".  Ending process.";
    EXPECT_EQ(std::count(messages.begin(), messages.end(), parse), 1) << run.errors;
}

TEST_F(StartupDiagnostics, TheTraceNamesTheBuildAndVersionFirstWhateverWritesFirst) {
    // The first record comes from the configuration library, a unit that
    // names no build.
    dir_.Write(AgentNameOfThisHost() + "_x3.cfg", "[qzmsconfig\n");
    // The missing bracket makes the configuration parse fail. At the error level, the first record
    // is that failure.
    environment_["KX3_TRACE"] = "error";
    AgentRun run = RunAgent(environment_, dir_.Path(), "QUIT\n");
    EXPECT_EQ(run.exitStatus, 1);
    std::string trace = ReadFile(dir_.File("trace.log"));
    std::vector<std::string> messages = TraceCapture::MessagesOf(trace);
    ASSERT_GE(messages.size(), 2u) << trace;
    EXPECT_EQ(messages[0].rfind("build ", 0), 0u) << trace;
    EXPECT_NE(messages[0].find(" kx3 "), std::string::npos) << trace;
    // The expected version is joined to the literal from the build's KX3_PROJECT_VERSION macro.
    EXPECT_NE(messages[0].find("; version " KX3_PROJECT_VERSION), std::string::npos) << trace;
    // The trace file opened normally, so nothing at all goes to standard error.
    EXPECT_EQ(run.errors, "");
}

}  // namespace
