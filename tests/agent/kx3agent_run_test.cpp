// The real kx3agent program started with a Java virtual machine: start-up
// order, registration of the tables through the console, the exit status
// and the exit handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "agent_process.h"
#include "cry.h"
#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// The table names in the order the agent registers them and lists them in answer to TABLES. The
// first test builds its expected output from all 38 of them. The second-agent test uses the last
// name, CATCTREND, to tell that a listing is complete, and the first name, PCYAGTAGTP, to tell
// that the next listing has begun.
const std::vector<std::string> kTablesInOrder = {
    "PCYAGTAGTP", "PCYAGTILST", "PCYAGTOTOT", "PCYAGTPROP", "PCYAGTSTAT", "PCYAGTITOP", "PCYGRPPROP", "PCYGRPSTAT",
    "MESSAGELOG", "PCYPROP",    "PROPERTIES", "PCYSTATUS",  "CATTYPE",    "PCYAGTOTOH", "PCYAGTITOH", "TRANNAME",
    "TRANPROP",   "WRMAPP",     "WRMATREND",  "WRMTRAN",    "WRMTTREND",  "WRMWORST",   "WRMAPPREQ",  "WRMARTREND",
    "WRMTRANREQ", "WRMTRTREND", "WRMSERVER",  "WRMSTREND",  "WRMCLIENT",  "WRMCTREND",  "CATAPP",     "CATATREND",
    "CATTRAN",    "CATTTREND",  "CATSERVER",  "CATSTREND",  "CATCLIENT",  "CATCTREND",
};

// Each test gets its own temporary directory. It holds a key file and a configuration file named
// after this host, whose login and database passwords are stored only as cipher text. Every trace
// level goes to trace.log in that same directory.
class AgentRunTest : public ::testing::Test {
protected:
    // The passwords are encrypted with the key the agent is pointed to through KX3_KEY_FILE, so
    // its decryption has to succeed. Only the cipher texts reach the file, which lets the tests
    // check that the plain texts never show up in the trace.
    void SetUp() override {
        // An empty path means the temporary directory was not made. The assertion ends SetUp
        // there, before any file is written to a relative path.
        ASSERT_FALSE(dir_.Path().empty());
        std::string key = dir_.File("kx3agent.key");
        ASSERT_EQ(cry::EnsureKey(key), CRY_OK);
        std::string login, db;
        ASSERT_EQ(cry::Encrypt(key, "run-login-secret", &login), CRY_OK);
        ASSERT_EQ(cry::Encrypt(key, "run-db-secret", &db), CRY_OK);
        dir_.Write(AgentNameOfThisHost() + "_x3.cfg",
                   "[qzmsconfig]\nKX3_LOGIN = monitor\nKX3_PASSWORD = " + login +
                       "\n[qzrtconfig]\nKX3EXPMSG = 7\n[qzdbconfig]\nKX3DBPWD = " + db + "\n[qzeuconfig]\n");
        // These are the variables RunAgent passes to the agent. The Java home, class path and
        // libjvm come from build-time macros, so these tests start a real virtual machine.
        // KX3_MSG_FILE_NAME is later expected in the trace as "./agent.log".
        environment_ = {
            {"PATH", "/usr/bin:/bin"},
            {"KX3_TRACE", "all"},
            {"KX3_TRACE_FILE", dir_.File("trace.log")},
            {"KX3_CONFIG_DIR", dir_.Path()},
            {"KX3_KEY_FILE", key},
            {"KX3_JAVA_HOME", KX3_TEST_JAVA_HOME},
            {"KX3_CLASSPATH", KX3_TEST_CLASSPATH},
            {"KX3_LIBJVM", KX3_TEST_LIBJVM},
            {"KX3_MSG_FILE_NAME", "agent.log"},
        };
    }

    // Reads the trace file again on each call, so it returns whatever the agent has written up to
    // that moment.
    std::string Trace() const { return ReadFile(dir_.File("trace.log")); }

    TempDir dir_;
    std::map<std::string, std::string> environment_;
};

// Each text must be found on a line after the line of the one before it.
void ExpectInOrder(const std::string& trace, const std::vector<std::string>& texts) {
    // The match is greedy. A line can advance at most one text, so two texts are never matched on
    // the same line. When a text is missing, next stops at its index: if the third of five is
    // absent, next is 2 and texts[2] is named in the failure.
    std::istringstream lines(trace);
    size_t next = 0;
    // The loop ends at the end of the trace or as soon as every text has been matched.
    for (std::string line; next < texts.size() && std::getline(lines, line);)
        if (line.find(texts[next]) != std::string::npos) ++next;
    EXPECT_EQ(next, texts.size()) << "not found in order: \"" << (next < texts.size() ? texts[next] : "") << "\"\n"
                                  << trace;
}

TEST_F(AgentRunTest, StartsRegistersEveryTableInOrderAndEndsWithStatusZero) {
    // The string becomes the agent's standard input. TABLES asks for the registered tables and
    // QUIT ends the agent.
    AgentRun run = RunAgent(environment_, dir_.Path(), "TABLES\nQUIT\n");
    std::string trace = Trace();
    // A signal of 0 means the process ended by exiting, not by being killed.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0) << trace;

    std::string expected;
    // The expected output is exactly one line "KX3.<name>" per table, in kTablesInOrder order,
    // with nothing before or after.
    for (const std::string& table : kTablesInOrder) expected += "KX3." + table + "\n";
    EXPECT_EQ(run.output, expected);

    // These are the start-up milestones in the order the trace must show them. The Java home line
    // is built by joining string literals with the macro at compile time.
    std::vector<std::string> order = {
        " kx3main main: Entry",
        " kx3main CtMain: Entry",
        " kx3main prepareMsgFileName: KX3_MsgFileName<./agent.log>",
        " kx3main prepareHistFileName: KX3_InstanceHistDataFile<./instagg.dat>",
        " kx3main prepare_startup: Entry",
        "Using JavaHome: \"" KX3_TEST_JAVA_HOME "\".",
        "Successfully decrypted login password.",
        "Successfully decrypted DB login password.",
        " kx3sjni loadVM: Entry",
        " kx3main prepare_startup: Exit",
        " hoa zelmain: Entry",
        " kx3main LoadAgents: Entry",
    };
    // Every table registration has to fall after LoadAgents' entry and before its exit, and in the
    // table order.
    for (const std::string& table : kTablesInOrder) order.push_back("Registered table KX3." + table + ".");
    // All exit codes are 0x0. The exit handler's unloading message must come after main's exit.
    order.insert(order.end(), {" kx3main LoadAgents: Exit: 0x0", " hoa zelmain: Exit", " kx3main CtMain: Exit: 0x0",
                               " kx3main main: Exit: 0x0", "Unloading Java Virtual Machine..."});
    ExpectInOrder(trace, order);

    // Searches the whole trace, not single messages, for either plain-text password.
    EXPECT_EQ(trace.find("run-login-secret"), std::string::npos);
    EXPECT_EQ(trace.find("run-db-secret"), std::string::npos);
}

TEST_F(AgentRunTest, TheTraceReportsTheBuildOnce) {
    AgentRun run = RunAgent(environment_, dir_.Path(), "QUIT\n");
    EXPECT_EQ(run.exitStatus, 0);
    // MessagesOf splits the raw trace into message texts. rfind with position 0 tests for a
    // prefix.
    std::vector<std::string> messages = TraceCapture::MessagesOf(Trace());
    int builds = 0;
    for (const std::string& message : messages)
        if (message.rfind("build ", 0) == 0) {
            ++builds;
            EXPECT_NE(message.find(" kx3 "), std::string::npos) << message;
        }
    EXPECT_EQ(builds, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].rfind("build ", 0), 0u) << "the build comes before the first record";
}

TEST_F(AgentRunTest, EndOfInputStopsTheAgentWithStatusZero) {
    // Empty input means end of input straight away. The agent has to end just as it does after
    // QUIT.
    AgentRun run = RunAgent(environment_, dir_.Path(), "");
    EXPECT_EQ(run.exitStatus, 0) << Trace();
    ExpectInOrder(Trace(), {" kx3main CtMain: Exit: 0x0", " kx3main main: Exit: 0x0", "Unloading Java Virtual Machine..."});
}

TEST_F(AgentRunTest, ASecondAgentInTheSameWorkingDirectoryRefusesToStart) {
    // RunningAgent keeps the first agent running while the test goes on, so that it holds its lock
    // while the second one starts.
    RunningAgent first(environment_, dir_.Path());
    ASSERT_TRUE(first.Started());
    first.Send("TABLES\n");
    // Waiting for the complete table list makes sure the first agent has finished start-up before
    // the second is launched.
    ASSERT_NE(first.ReadUntil("KX3.CATCTREND\n").find("KX3.CATCTREND\n"), std::string::npos) << Trace();

    std::map<std::string, std::string> second = environment_;
    // The second agent traces to its own file, so its messages do not mix with those of the first.
    second["KX3_TRACE_FILE"] = dir_.File("second.log");
    AgentRun run = RunAgent(second, dir_.Path(), "TABLES\nQUIT\n");
    std::string secondTrace = ReadFile(dir_.File("second.log"));
    EXPECT_EQ(run.exitStatus, 1) << secondTrace;
    EXPECT_EQ(run.output, "");
    std::vector<std::string> messages = TraceCapture::MessagesOf(secondTrace);
    EXPECT_EQ(std::count(messages.begin(), messages.end(),
                         "Error: another agent runs in this working directory: lock file \"./kx3agent.lock\" is "
                         "held.  Ending process."),
              1)
        << secondTrace;
    // The lock is checked before the virtual machine is loaded, so a refused agent leaves no
    // loadVM record.
    EXPECT_EQ(secondTrace.find(" kx3sjni loadVM:"), std::string::npos) << "the second never started a JVM";

    // The first goes on serving, and its lock ends with it.
    first.Send("TABLES\n");
    // This marker spans the end of the first listing and the start of the next one, so finding it
    // proves that the first agent answered TABLES a second time.
    std::string answers = first.ReadUntil("KX3.CATCTREND\nKX3.PCYAGTAGTP");
    EXPECT_NE(answers.find("KX3.CATCTREND\nKX3.PCYAGTAGTP"), std::string::npos) << answers;
    first.Send("QUIT\n");
    EXPECT_EQ(first.Finish(), 0) << Trace();
    // Run again once the first agent has finished, the second environment starts normally, which
    // shows the lock was released when the first agent ended.
    AgentRun after = RunAgent(second, dir_.Path(), "QUIT\n");
    EXPECT_EQ(after.exitStatus, 0) << ReadFile(dir_.File("second.log"));
}

}  // namespace
