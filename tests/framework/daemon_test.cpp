// zelmain's command line, its run without a console and its signals, in a
// process of its own (the probe, two tables, no Java virtual machine): bad
// command lines end with status 2 before any table is loaded; --no-console
// ignores standard input, tells the service manager when it is ready and
// when it stops, reopens its trace on SIGHUP and stops in order on SIGTERM.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "files.h"
#include "free_port.h"
#include "http_get.h"
#include "notify_socket.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

using std::chrono::seconds;

class ProbeRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        environment_ = {
            {"PATH", "/usr/bin:/bin"},
            {"KX3_TRACE", "error,hoa=all"},
            {"KX3_TRACE_FILE", Trace()},
        };
    }
    std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments) {
        return std::make_unique<ChildProcess>(KX3_ZELMAIN_PROBE, arguments, environment_, dir_.Path(),
                                              dir_.File("stdout"), dir_.File("stderr"));
    }
    std::string Trace() const { return dir_.File("trace.log"); }
    std::string Read(const std::string& name) const { return ReadFile(dir_.File(name)); }

    TempDir dir_;
    std::map<std::string, std::string> environment_;
};

struct BadCommandLine {
    const char* name;
    std::vector<std::string> arguments;
    const char* httpListen;  // null: unset
    const char* message;     // on standard error and in the trace
};

TEST_F(ProbeRun, BadCommandLinesEndWithStatusTwoBeforeAnyTableIsLoaded) {
    const BadCommandLine cases[] = {
        {"unknown option", {"--verbose"}, nullptr, "unknown option \"--verbose\""},
        {"unknown word after a known option", {"--no-console", "now"}, "127.0.0.1:1", "unknown option \"now\""},
        {"no console without an HTTP address", {"--no-console"}, nullptr, "--no-console needs KX3_HTTP_LISTEN"},
        {"no console with an empty HTTP address", {"--no-console"}, "", "--no-console needs KX3_HTTP_LISTEN"},
    };
    for (const BadCommandLine& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(Trace().c_str());
        environment_.erase("KX3_HTTP_LISTEN");
        if (c.httpListen) environment_["KX3_HTTP_LISTEN"] = c.httpListen;
        NotifySocket notify(dir_.File("notify"));
        ASSERT_TRUE(notify.Bound());
        environment_["NOTIFY_SOCKET"] = notify.Path();
        auto probe = Start(c.arguments);
        ASSERT_TRUE(probe->WaitFor(seconds(60)));
        EXPECT_EQ(2, probe->ExitStatus());
        // One line on standard error, naming what is wrong; and the probe's
        // report after zelmain is missing: the process ended through exit.
        std::string errors = Read("stderr");
        EXPECT_EQ(0u, errors.rfind("kx3_zelmain_probe: " + std::string(c.message), 0)) << errors;
        EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
        EXPECT_EQ("", Read("stdout"));
        std::string trace = ReadFile(Trace());
        EXPECT_NE(std::string::npos, trace.find("Error: " + std::string(c.message))) << trace;
        EXPECT_NE(std::string::npos, trace.find("Ending process with status 2.")) << trace;
        EXPECT_EQ(std::string::npos, trace.find("Registered table")) << trace;
        EXPECT_EQ("", notify.Receive(std::chrono::milliseconds(0)));
    }
}

TEST_F(ProbeRun, WithoutAConsoleItServesUntilSigtermReopeningItsTraceOnSighup) {
    NotifySocket notify(dir_.File("notify"));
    ASSERT_TRUE(notify.Bound());
    environment_["NOTIFY_SOCKET"] = notify.Path();
    const std::string address = FreeLoopbackAddress();
    environment_["KX3_HTTP_LISTEN"] = address;
    auto probe = Start({"--no-console"});

    // Ready once every table is registered; standard input (/dev/null) is
    // at its end from the start and does not stop it.
    std::string messages = notify.ReceiveUntil("READY=1", seconds(60));
    EXPECT_EQ("STATUS=Loading tables\nREADY=1\nSTATUS=Serving 4 tables\n", messages);
    std::string trace = ReadFile(Trace());
    size_t registered = trace.find("Registered table KX3.STUCKSTOP.");
    size_t ready = trace.find("READY=1");
    ASSERT_NE(std::string::npos, registered) << trace;
    ASSERT_NE(std::string::npos, ready) << trace;
    EXPECT_LT(registered, ready);

    // It answers over HTTP, the only way in.
    HttpAnswer answer = HttpGet(address, "/tables/TESTTAB");
    EXPECT_EQ(200, answer.status);
    EXPECT_NE(std::string::npos, answer.body.find("\"alpha\"")) << answer.body;

    // Log rotation: the file is moved away, SIGHUP, and a fresh file is
    // written from then on.
    std::filesystem::rename(Trace(), Trace() + ".1");
    probe->Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Trace()).find("reopened") != std::string::npos; },
                          seconds(60)))
        << "no fresh trace file";
    EXPECT_TRUE(probe->Running());
    EXPECT_EQ("", notify.Receive(std::chrono::milliseconds(0))) << "nothing stops it but a stop request";

    probe->Signal(SIGTERM);
    ASSERT_TRUE(probe->WaitFor(seconds(10))) << "not stopped within 10 s of SIGTERM";
    EXPECT_EQ(0, probe->ExitStatus());
    EXPECT_EQ(0, probe->EndSignal());
    EXPECT_EQ("STOPPING=1\nSTATUS=Stopping: closing requests, joining workers\n",
              notify.ReceiveUntil("STOPPING=1", seconds(10)));
    EXPECT_EQ("", Read("stdout"));
    int status = -1, threads = -1, ended = -1, live = -1;
    ASSERT_EQ(4, std::sscanf(Read("stderr").c_str(), "status=%d threads=%d ended=%d live=%d", &status, &threads,
                             &ended, &live))
        << Read("stderr");
    EXPECT_EQ(0, status);
    EXPECT_EQ(threads, ended);

    std::string fresh = ReadFile(Trace());
    std::string old = ReadFile(Trace() + ".1");
    EXPECT_NE(std::string::npos, fresh.find(" hoa zelmain: Exit")) << fresh;
    EXPECT_EQ(std::string::npos, old.find("reopened")) << old;
    EXPECT_EQ(std::string::npos, old.find(" hoa zelmain: Exit")) << old;
}

// Without a console an agent whose HTTP face cannot listen could not be
// reached: it stops in order and ends with status 1, never ready.
TEST_F(ProbeRun, WithoutAConsoleAnAddressInUseEndsWithStatusOne) {
    int taken = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(0, bind(taken, reinterpret_cast<struct sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(taken, 1));
    ASSERT_EQ(0, getsockname(taken, reinterpret_cast<struct sockaddr*>(&address), &size));
    NotifySocket notify(dir_.File("notify"));
    ASSERT_TRUE(notify.Bound());
    environment_["NOTIFY_SOCKET"] = notify.Path();
    environment_["KX3_HTTP_LISTEN"] = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    auto probe = Start({"--no-console"});
    ASSERT_TRUE(probe->WaitFor(seconds(60)));
    close(taken);
    EXPECT_EQ(1, probe->ExitStatus());
    std::string errors = Read("stderr");
    EXPECT_EQ(0u, errors.rfind("kx3_zelmain_probe: --no-console: the HTTP face is not serving", 0)) << errors;
    std::string messages = notify.ReceiveUntil("STOPPING=1", seconds(10));
    EXPECT_EQ(std::string::npos, messages.find("READY=1")) << messages;
    EXPECT_NE(std::string::npos, messages.find("STOPPING=1")) << messages;
    std::string trace = ReadFile(Trace());
    EXPECT_NE(std::string::npos, trace.find("Ending process with status 1.")) << trace;
}

TEST_F(ProbeRun, WithoutAServiceManagerNothingIsSent) {
    // NOTIFY_SOCKET unset: the run is the same, the trace says what would have gone.
    environment_["KX3_HTTP_LISTEN"] = FreeLoopbackAddress();
    auto probe = Start({"--no-console"});
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(Trace()).find("READY=1") != std::string::npos; },
                          seconds(60)));
    probe->Signal(SIGINT);
    ASSERT_TRUE(probe->WaitFor(seconds(10)));
    EXPECT_EQ(0, probe->ExitStatus());
    std::string trace = ReadFile(Trace());
    EXPECT_EQ(std::string::npos, trace.find("Error:")) << trace;
}

}  // namespace
