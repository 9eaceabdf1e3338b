// The agent name, the file names and the environment, in-process.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

struct NameCase {
    const char* name;
    const char* nodeName;
    const char* agentName;
};

// Test names and failure messages show the case by its name.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class AgentName : public ::testing::TestWithParam<NameCase> {};

// The output buffer is pre-filled with '#' so a missing terminator or stray bytes would show up in
// EXPECT_STREQ. At 32 bytes it is larger than 24 plus the terminator, so any cut to 24 seen here
// comes from the function and not from the buffer.
TEST_P(AgentName, IsTheNodeNameBeforeTheFirstDotCutTo24) {
    char out[32];
    std::memset(out, '#', sizeof out);
    kx3AgentNameFromNodeName(GetParam().nodeName, out, sizeof out);
    EXPECT_STREQ(out, GetParam().agentName);
}

// Only the text before the first dot is kept, so "web01.example.com" gives "web01". That text is
// then cut to 24 characters, so the 30-character name keeps its first 24. When nothing comes
// before the first dot (a leading dot, an empty name or null), the result is "$UNKNOWN$". The
// lambda turns each label into the test name, so labels must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, AgentName,
    ::testing::Values(NameCase{"plain", "kx3host", "kx3host"},
                      NameCase{"dotted", "web01.example.com", "web01"},
                      NameCase{"trailing_dot", "web01.", "web01"},
                      NameCase{"thirty_characters", "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx"},
                      NameCase{"exactly_24", "abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx"},
                      NameCase{"long_first_part", "abcdefghijklmnopqrstuvwxyz.example", "abcdefghijklmnopqrstuvwx"},
                      NameCase{"leading_dot", ".example.com", "$UNKNOWN$"},
                      NameCase{"empty", "", "$UNKNOWN$"},
                      NameCase{"null", nullptr, "$UNKNOWN$"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The function is told the field is 8 bytes inside a 12-byte buffer. It must write 7 characters
// and a terminator, and leave the 4 bytes after the field untouched.
TEST(AgentNameField, ASmallFieldIsNeverOverrun) {
    char out[8 + 4];
    std::memset(out, '#', sizeof out);
    kx3AgentNameFromNodeName("abcdefghijkl", out, 8);
    EXPECT_STREQ(out, "abcdefg");
    // The four trailing bytes still hold the '#' fill, which proves nothing was written past the
    // stated field size.
    EXPECT_EQ(std::string(out + 8, 4), "####");
}

// One row of the message-file table: a label used as the test name, the value given to
// KX3_MSG_FILE_NAME and the expected KX3_MsgFileName.
struct MsgFileCase {
    const char* name;
    const char* variable;  // null: unset
    const char* fileName;
};

// Test names and failure messages show the case by its name.
void PrintTo(const MsgFileCase& c, std::ostream* os) { *os << c.name; }

class MessageFileName : public ::testing::TestWithParam<MsgFileCase> {};

// The trace is captured at kx3main=detail so the record naming the chosen file is kept. That
// record must appear exactly once, carrying the same name as the global.
TEST_P(MessageFileName, IsAlwaysBelowTheWorkingDirectory) {
    TraceCapture trace("kx3main=detail");
    ScopedEnv env("KX3_MSG_FILE_NAME", GetParam().variable);
    prepareMsgFileName();
    EXPECT_STREQ(KX3_MsgFileName, GetParam().fileName);
    EXPECT_EQ(trace.CountMessage(std::string("KX3_MsgFileName<") + GetParam().fileName + ">"), 1) << trace.Contents();
}

// "./" is always put in front of the value, even an absolute one, so "/var/log/kx3.log" becomes
// ".//var/log/kx3.log". An empty value is handled like an unset one and gives the default
// "./kx3msg.log".
INSTANTIATE_TEST_SUITE_P(Cases, MessageFileName,
                         ::testing::Values(MsgFileCase{"unset", nullptr, "./kx3msg.log"},
                                           MsgFileCase{"bare_name", "agent.log", "./agent.log"},
                                           MsgFileCase{"relative_path", "logs/agent.log", "./logs/agent.log"},
                                           MsgFileCase{"absolute_path_still_prefixed", "/var/log/kx3.log",
                                                       ".//var/log/kx3.log"},
                                           MsgFileCase{"empty_counts_as_unset", "", "./kx3msg.log"}),
                         [](const ::testing::TestParamInfo<MsgFileCase>& info) { return std::string(info.param.name); });

// With a 5000-character value, the "./" prefix is added first and the whole result is then cut to
// KX3_PATH_SIZE - 1 characters, so the prefix counts against the limit. Exactly one error record
// names the variable, and the trace level is kx3main=error, so that record is logged at error
// level.
TEST(MessageFileNameLength, ANameTooLongIsCutAndNamed) {
    TraceCapture trace("kx3main=error");
    std::string name(5000, 'm');
    ScopedEnv env("KX3_MSG_FILE_NAME", name.c_str());
    prepareMsgFileName();
    EXPECT_EQ(std::string(KX3_MsgFileName), ("./" + name).substr(0, KX3_PATH_SIZE - 1));
    EXPECT_EQ(trace.CountMessage("Error: value of \"KX3_MSG_FILE_NAME\" is longer than 4094 characters; it is cut to that length."), 1)
        << trace.Contents();
}

// No variable is involved here: both history file names are fixed, and each is reported once, the
// instance file before the aggregate file.
TEST(HistoryFileNames, AreFixed) {
    TraceCapture trace("kx3main=detail");
    prepareHistFileName();
    EXPECT_STREQ(KX3_InstanceHistDataFile, "./instagg.dat");
    EXPECT_STREQ(KX3_AggregateHistDataFile, "./aggragg.dat");
    // The first record of a process may be the build report; skip it.
    std::vector<std::string> messages;
    for (const std::string& message : trace.Messages())
        if (message.rfind("build ", 0) != 0) messages.push_back(message);
    // ASSERT stops the test here if the count is wrong, so the two indexed reads below never run
    // past the vector.
    ASSERT_EQ(messages.size(), 2u) << trace.Contents();
    EXPECT_EQ(messages[0], "KX3_InstanceHistDataFile<./instagg.dat>");
    EXPECT_EQ(messages[1], "KX3_AggregateHistDataFile<./aggragg.dat>");
}

// ---------------------------------------------------------------------------

class Environment : public ::testing::Test {
protected:
    // A fixed agent name makes the expected config path predictable: the directory, then "/", then
    // the agent name, then "_x3.cfg".
    void SetUp() override { std::strcpy(kx3_agent_name, "testagent"); }
    // As a member, the trace is created before SetUp runs and captures every kx3main record of
    // each test in this fixture.
    TraceCapture trace_{"kx3main=all"};
};

// With KX3_JAVA_HOME unset, JAVA_HOME alone supplies the Java home. The config path is built as
// "/etc/kx3" + "/" + "testagent" + "_x3.cfg", and the chosen home is reported once.
TEST_F(Environment, JavaHomeAloneIsEnough) {
    ScopedEnv a("KX3_JAVA_HOME", nullptr), b("JAVA_HOME", "/opt/jdk"), c("KX3_CLASSPATH", "/opt/kx3/lib");
    ScopedEnv d("KX3_CONFIG_DIR", "/etc/kx3");
    ASSERT_TRUE(kx3ReadEnvironment()) << trace_.Contents();
    EXPECT_STREQ(KX3_JavaHome, "/opt/jdk");
    EXPECT_STREQ(KX3_CLASSPATH, "/opt/kx3/lib");
    EXPECT_STREQ(KX3_ConfigPath, "/etc/kx3/testagent_x3.cfg");
    EXPECT_EQ(trace_.CountMessage("Using JavaHome: \"/opt/jdk\"."), 1) << trace_.Contents();
}

// When both variables are set, KX3_JAVA_HOME takes precedence over JAVA_HOME.
TEST_F(Environment, TheAgentsOwnJavaHomeComesFirst) {
    ScopedEnv a("KX3_JAVA_HOME", "/opt/kx3jdk"), b("JAVA_HOME", "/opt/jdk"), c("KX3_CLASSPATH", "/cp");
    ASSERT_TRUE(kx3ReadEnvironment());
    EXPECT_STREQ(KX3_JavaHome, "/opt/kx3jdk");
    EXPECT_EQ(trace_.CountMessage("Using JavaHome: \"/opt/kx3jdk\"."), 1);
}

// An empty KX3_JAVA_HOME is treated as unset, so JAVA_HOME is used.
TEST_F(Environment, AnEmptyAgentJavaHomeFallsBackToJavaHome) {
    ScopedEnv a("KX3_JAVA_HOME", ""), b("JAVA_HOME", "/opt/jdk"), c("KX3_CLASSPATH", "/cp");
    ASSERT_TRUE(kx3ReadEnvironment());
    EXPECT_STREQ(KX3_JavaHome, "/opt/jdk");
}

// With no config directory the directory part is empty, so the path is just "/" followed by the
// file name.
TEST_F(Environment, WithoutConfigDirectoryTheFileIsInTheRoot) {
    ScopedEnv a("JAVA_HOME", "/opt/jdk"), c("KX3_CLASSPATH", "/cp"), d("KX3_CONFIG_DIR", nullptr);
    ASSERT_TRUE(kx3ReadEnvironment());
    EXPECT_STREQ(KX3_ConfigPath, "/testagent_x3.cfg");
}

// One failing environment: a label, the three values (null means unset) and the one error record
// expected.
struct MissingCase {
    const char* name;
    const char* kx3JavaHome;
    const char* javaHome;
    const char* classPath;
    const char* message;
};

// Test names and failure messages show the case by its name.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

// This inherits the Environment fixture's agent name and trace and adds a MissingCase parameter.
class MissingEnvironment : public Environment, public ::testing::WithParamInterface<MissingCase> {};

// A missing value makes kx3ReadEnvironment return false instead of ending the process in this
// test, and the reason is logged exactly once.
TEST_P(MissingEnvironment, IsFatalWithItsMessage) {
    const MissingCase& c = GetParam();
    ScopedEnv a("KX3_JAVA_HOME", c.kx3JavaHome), b("JAVA_HOME", c.javaHome), d("KX3_CLASSPATH", c.classPath);
    EXPECT_FALSE(kx3ReadEnvironment());
    EXPECT_EQ(trace_.CountMessage(c.message), 1) << trace_.Contents();
}

// Null and empty values fail alike. The message names JAVA_HOME even when only KX3_JAVA_HOME was
// also blank. In the last case, KX3_JAVA_HOME alone satisfies the Java check, so only the class
// path is reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissingEnvironment,
    ::testing::Values(
        MissingCase{"no_java_home", nullptr, nullptr, "/cp", "Error: \"JAVA_HOME\" must be specified.  Ending process."},
        MissingCase{"empty_java_homes", "", "", "/cp", "Error: \"JAVA_HOME\" must be specified.  Ending process."},
        MissingCase{"no_class_path", nullptr, "/opt/jdk", nullptr,
                    "Error: \"KX3_CLASSPATH\" must be specified.  Ending process."},
        MissingCase{"empty_class_path", "/opt/jdk", nullptr, "",
                    "Error: \"KX3_CLASSPATH\" must be specified.  Ending process."}),
    [](const ::testing::TestParamInfo<MissingCase>& info) { return std::string(info.param.name); });

// Over-long values are cut, not rejected, and reading still succeeds. The config path equals the
// cut directory alone, because a 5000-character directory fills the whole field and leaves no room
// for "/testagent_x3.cfg". Each cut variable gets its own error record.
TEST_F(Environment, ValuesTooLongForTheirFieldsAreCutAndNamed) {
    std::string longHome(5000, 'j');
    std::string longDir(5000, 'd');
    ScopedEnv a("KX3_JAVA_HOME", longHome.c_str()), c("KX3_CLASSPATH", "/cp"), d("KX3_CONFIG_DIR", longDir.c_str());
    ASSERT_TRUE(kx3ReadEnvironment());
    EXPECT_EQ(std::string(KX3_JavaHome), longHome.substr(0, KX3_PATH_SIZE - 1));
    EXPECT_EQ(std::string(KX3_ConfigPath), longDir.substr(0, KX3_PATH_SIZE - 1));
    EXPECT_EQ(trace_.CountMessage("Error: value of \"KX3_JAVA_HOME\" is longer than 4094 characters; it is cut to that length."), 1)
        << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage("Error: value of \"KX3_CONFIG_DIR\" is longer than 4094 characters; it is cut to that length."), 1)
        << trace_.Contents();
}

}  // namespace
