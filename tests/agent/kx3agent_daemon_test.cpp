// The real kx3agent with a Java virtual machine, run as a service manager
// runs it: standard input from /dev/null, --no-console, NOTIFY_SOCKET. It
// reports ready after the tables are registered, answers over HTTP, survives SIGHUP (the
// virtual machine's own handler would end it with status 129) writing to a
// fresh trace file, and stops in order on SIGTERM with status 0. Bad command
// lines end with status 2 through exit, so the exit handler still runs.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "child_process.h"
#include "cry.h"
#include "files.h"
#include "free_port.h"
#include "http_get.h"
#include "notify_socket.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

using std::chrono::seconds;

// Position of text in trace, or npos.
size_t Find(const std::string& trace, const std::string& text) { return trace.find(text); }

// Each test gets a temporary directory holding a key, a configuration file whose password is
// encrypted with that key, and an environment that names them both.
class AgentDaemonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        std::string key = dir_.File("kx3agent.key");
        ASSERT_EQ(cry::EnsureKey(key), CRY_OK);
        std::string login;
        ASSERT_EQ(cry::Encrypt(key, "daemon-login-secret", &login), CRY_OK);
        // The file must be named after AgentNameOfThisHost with "_x3.cfg", and it holds only the
        // login section's values.
        dir_.Write(AgentNameOfThisHost() + "_x3.cfg", "[qzmsconfig]\nKX3_LOGIN = monitor\nKX3_PASSWORD = " + login +
                                                          "\n[qzrtconfig]\n[qzdbconfig]\n[qzeuconfig]\n");
        // This is the child's whole environment; tests add NOTIFY_SOCKET and KX3_HTTP_LISTEN as
        // needed.
        environment_ = {
            {"PATH", "/usr/bin:/bin"},
            {"KX3_TRACE", "error,hoa=all,kx3main=flow,kx3sjni=flow+detail"},
            {"KX3_TRACE_FILE", Trace()},
            {"KX3_CONFIG_DIR", dir_.Path()},
            {"KX3_KEY_FILE", key},
            {"KX3_JAVA_HOME", KX3_TEST_JAVA_HOME},
            {"KX3_CLASSPATH", KX3_TEST_CLASSPATH},
            {"KX3_LIBJVM", KX3_TEST_LIBJVM},
            {"KX3_MSG_FILE_NAME", "agent.log"},
        };
    }
    // The child's standard output and standard error go to files in the directory, read after it
    // ends.
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ChildProcess>(KX3_AGENT_PROGRAM, arguments, environment_, dir_.Path(),
                                              dir_.File("stdout"), dir_.File("stderr"));
    }
    std::string Trace() const { return dir_.File("trace.log"); }
    std::string Read(const std::string& path) const { return ReadFile(path); }

    TempDir dir_;
    std::map<std::string, std::string> environment_;
};

TEST_F(AgentDaemonTest, ReadyAfterRegisteringSurvivesSighupAndStopsOnSigterm) {
    NotifySocket notify(dir_.File("notify"));
    ASSERT_TRUE(notify.Bound());
    environment_["NOTIFY_SOCKET"] = notify.Path();
    const std::string address = FreeLoopbackAddress();
    environment_["KX3_HTTP_LISTEN"] = address;
    auto agent = Start({"--no-console"});

    // Waits up to 90 s for readiness; the status must report all 38 tables.
    std::string messages = notify.ReceiveUntil("READY=1", seconds(90));
    EXPECT_NE(std::string::npos, messages.find("READY=1\nSTATUS=Serving 38 tables\n")) << messages;
    std::string trace = Read(Trace());
    // CATCTREND's registration must appear in the trace before READY=1 does.
    size_t registered = Find(trace, "Registered table KX3.CATCTREND.");
    ASSERT_NE(std::string::npos, registered) << trace;
    EXPECT_LT(registered, Find(trace, "READY=1")) << trace;

    // Served over HTTP: a sample of WRMAPP (no management server here, so
    // no rows) and the health check.
    HttpAnswer wrmapp = HttpGet(address, "/tables/WRMAPP");
    EXPECT_EQ(200, wrmapp.status) << wrmapp.body;
    // rfind with position 0 equals 0 only when the body starts with this prefix.
    EXPECT_EQ(0u, wrmapp.body.rfind("{\"table\":\"WRMAPP\",\"rows\":[", 0)) << wrmapp.body;
    EXPECT_EQ(200, HttpGet(address, "/healthz").status);

    // After the rename, the old trace sits at the ".1" name; the agent passes only if SIGHUP makes
    // it write "reopened" to a new file at Trace().
    std::filesystem::rename(Trace(), Trace() + ".1");
    agent->Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return Read(Trace()).find("reopened") != std::string::npos; }, seconds(30)))
        << "no fresh trace file; the agent " << (agent->Running() ? "runs" : "ended") << " with status "
        << agent->ExitStatus() << ", signal " << agent->EndSignal();
    EXPECT_TRUE(agent->Running());
    // A zero timeout only takes what is already queued: SIGHUP must send no notification.
    EXPECT_EQ("", notify.Receive(std::chrono::milliseconds(0)));

    agent->Signal(SIGTERM);
    ASSERT_TRUE(agent->WaitFor(seconds(10))) << "not stopped within 10 s of SIGTERM";
    EXPECT_EQ(0, agent->ExitStatus());
    EXPECT_EQ(0, agent->EndSignal());
    EXPECT_NE(std::string::npos, notify.ReceiveUntil("STOPPING=1", seconds(10)).find("STOPPING=1"));
    // With --no-console, nothing may reach standard output.
    EXPECT_EQ("", Read(dir_.File("stdout")));

    // The orderly stop, down to the exit handler, went to the fresh file.
    std::string fresh = Read(Trace());
    // The orderly stop must be traced in the fresh file in this order: zelmain exit, then main
    // exit, then the virtual machine unloading, which must be absent from the renamed file.
    size_t zelmainExit = Find(fresh, " hoa zelmain: Exit");
    size_t mainExit = Find(fresh, " kx3main main: Exit: 0x0");
    size_t unloaded = Find(fresh, "Unloading Java Virtual Machine...");
    ASSERT_NE(std::string::npos, zelmainExit) << fresh;
    ASSERT_NE(std::string::npos, mainExit) << fresh;
    ASSERT_NE(std::string::npos, unloaded) << fresh;
    EXPECT_LT(zelmainExit, mainExit);
    EXPECT_LT(mainExit, unloaded);
    EXPECT_EQ(std::string::npos, Find(Read(Trace() + ".1"), "Unloading Java Virtual Machine..."));
}

// message is expected after "kx3agent: " at the start of standard error and after "Error: " in the
// trace; httpListen says whether KX3_HTTP_LISTEN is set for the case.
struct BadCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    bool httpListen;
    const char* message;
};

TEST_F(AgentDaemonTest, BadCommandLinesEndWithStatusTwoAndTheExitHandlerRuns) {
    const BadCommandLine cases[] = {
        {"unknown option", {"--bogus"}, true, "unknown option \"--bogus\""},
        {"no console without an HTTP address", {"--no-console"}, false, "--no-console needs KX3_HTTP_LISTEN"},
    };
    for (const BadCommandLine& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the trace and resetting KX3_HTTP_LISTEN keeps each case's run from seeing the
        // previous one.
        std::remove(Trace().c_str());
        environment_.erase("KX3_HTTP_LISTEN");
        if (c.httpListen) environment_["KX3_HTTP_LISTEN"] = FreeLoopbackAddress();
        auto agent = Start(c.arguments);
        ASSERT_TRUE(agent->WaitFor(seconds(90)));
        EXPECT_EQ(2, agent->ExitStatus());
        std::string errors = Read(dir_.File("stderr"));
        EXPECT_EQ(0u, errors.rfind("kx3agent: " + std::string(c.message), 0)) << errors;
        std::string trace = Read(Trace());
        size_t error = Find(trace, "Error: " + std::string(c.message));
        ASSERT_NE(std::string::npos, error) << trace;
        // The error is traced before the virtual machine unloads, which shows the exit handler
        // still ran after exit with status 2, and no table was registered.
        EXPECT_LT(error, Find(trace, "Unloading Java Virtual Machine...")) << trace;
        EXPECT_EQ(std::string::npos, Find(trace, "Registered table")) << trace;
    }
}

}  // namespace
