// zelmain in a process of its own: it serves the console on standard input
// and stops in order on QUIT, end of input, SIGTERM, SIGINT and HOA_Shutdown.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

extern char** environ;

namespace {

class Probe {
public:
    // extra: NAME=value entries added to the test's own environment.
    explicit Probe(const std::vector<std::string>& extra = {}) {
        int in[2], out[2], err[2];
        EXPECT_EQ(0, pipe(in));
        EXPECT_EQ(0, pipe(out));
        EXPECT_EQ(0, pipe(err));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
        char program[] = KX3_ZELMAIN_PROBE;
        char* argv[] = {program, nullptr};
        std::vector<std::string> entries(extra);
        for (char** e = environ; *e; ++e) entries.push_back(*e);
        std::vector<char*> env;
        for (std::string& entry : entries) env.push_back(entry.data());
        env.push_back(nullptr);
        EXPECT_EQ(0, posix_spawn(&pid_, program, &actions, nullptr, argv, env.data()));
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
    }
    ~Probe() {
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
        close(errors_);
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    void Send(const std::string& text) {
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(input_, text.data(), text.size()));
    }
    void CloseInput() {
        close(input_);
        input_ = -1;
    }
    // Reads standard output until it ends with text; everything read so far.
    std::string ReadUntil(const std::string& text) {
        while (output.size() < text.size() || output.compare(output.size() - text.size(), text.size(), text) != 0) {
            char buffer[512];
            ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<size_t>(n));
        }
        return output;
    }
    // The reader of the probe's answers goes away, as `| head -1` does.
    void CloseOutput() {
        close(output_);
        output_ = -1;
    }
    void Signal(int number) { kill(pid_, number); }
    // Waits for the process; its exit status, or -1 when it did not exit
    // normally. A process still running after limitSeconds is killed (-2):
    // a test of stopping must not hang when stopping does.
    int Wait(int limitSeconds = 120) {
        int status = 0;
        bool ended = false;
        for (int waited = 0; waited < limitSeconds * 20 && !ended; ++waited) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) usleep(50000);
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        waited_ = true;
        for (;;) {  // the rest of both outputs
            if (output_ < 0) break;
            char buffer[512];
            ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) break;
            output.append(buffer, static_cast<size_t>(n));
        }
        for (;;) {
            char buffer[512];
            ssize_t n = read(errors_, buffer, sizeof buffer);
            if (n <= 0) break;
            report.append(buffer, static_cast<size_t>(n));
        }
        if (!ended) return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string output;
    std::string report;

private:
    pid_t pid_ = -1;
    bool waited_ = false;
    int input_ = -1, output_ = -1, errors_ = -1;
};

const char* const kRows =
    "name   count  code\n"
    "-----  -----  ----\n"
    "alpha      1  A1\n"
    "beta       2  B2\n"
    "(2 rows)\n";

// Opens a request and samples it, then stops the probe the given way.
void StopsInOrder(const std::function<void(Probe&)>& stop) {
    Probe probe;
    probe.Send("TABLES\nOPEN TESTTAB\n");
    std::string opened = probe.ReadUntil("\n1\n");
    ASSERT_EQ("KX3.TESTTAB\nKX3.STOPPER\nKX3.STUCK\nKX3.STUCKSTOP\n1\n", opened);
    probe.Send("SAMPLE 1\n");
    probe.ReadUntil("(2 rows)\n");
    stop(probe);
    EXPECT_EQ(0, probe.Wait());
    EXPECT_EQ(std::string("KX3.TESTTAB\nKX3.STOPPER\nKX3.STUCK\nKX3.STUCKSTOP\n1\n") + kRows, probe.output);
    // The open request was closed and every worker thread ended (its
    // per-thread state released) before zelmain returned.
    int status = -1, threads = -1, ended = -1, live = -1;
    ASSERT_EQ(4, std::sscanf(probe.report.c_str(), "status=%d threads=%d ended=%d live=%d", &status, &threads, &ended,
                             &live))
        << probe.report;
    EXPECT_EQ(0, status);
    EXPECT_GE(threads, 1);
    EXPECT_EQ(threads, ended);
    EXPECT_EQ(0, live);
}

TEST(Zelmain, StopsOnQuit) {
    StopsInOrder([](Probe& probe) { probe.Send("QUIT\nTABLES\n"); });
}

TEST(Zelmain, StopsAtEndOfInput) {
    StopsInOrder([](Probe& probe) { probe.CloseInput(); });
}

TEST(Zelmain, StopsOnSigterm) {
    StopsInOrder([](Probe& probe) { probe.Signal(SIGTERM); });
}

TEST(Zelmain, StopsOnSigint) {
    StopsInOrder([](Probe& probe) { probe.Signal(SIGINT); });
}

TEST(Zelmain, StopsOnHoaShutdownFromARowObject) {
    Probe probe;
    probe.Send("SELECT * FROM STOPPER\n");
    EXPECT_EQ(0, probe.Wait());  // input stays open: the shutdown alone ends zelmain
    EXPECT_EQ("name  count  code\n----  -----  ----\n(0 rows)\n", probe.output);
    EXPECT_NE(std::string::npos, probe.report.find("status=0 threads=0 ended=0 live=0\n")) << probe.report;
}

TEST(Zelmain, LostOutputEndsTheConsoleAndTheStatusSaysSo) {
    Probe probe;
    probe.CloseOutput();
    probe.Send("OPEN TESTTAB\n");  // its answer cannot be written; input stays open
    EXPECT_EQ(2, probe.Wait());
    // The console ended as at end of input: the request closed, the workers joined.
    EXPECT_NE(std::string::npos, probe.report.find("status=2 ")) << probe.report;
    EXPECT_NE(std::string::npos, probe.report.find(" live=0\n")) << probe.report;
}

// SIGHUP at the console: the trace moves to a fresh file with its next
// record and the console goes on.
TEST(Zelmain, SighupReopensTheTraceAndTheConsoleGoesOn) {
    TempDir dir;
    std::string trace = dir.File("trace.log");
    ScopedEnv file("KX3_TRACE_FILE", trace.c_str());
    ScopedEnv levels("KX3_TRACE", "error,hoa=all");
    Probe probe;
    probe.Send("TABLES\n");
    probe.ReadUntil("KX3.STUCKSTOP\n");
    std::filesystem::rename(trace, trace + ".1");
    probe.Signal(SIGHUP);
    probe.Send("TABLES\nQUIT\n");
    EXPECT_EQ(0, probe.Wait());
    const std::string tables = "KX3.TESTTAB\nKX3.STOPPER\nKX3.STUCK\nKX3.STUCKSTOP\n";
    EXPECT_EQ(tables + tables, probe.output);
    EXPECT_NE(std::string::npos, ReadFile(trace).find(" hoa zelmain: Exit"));
    EXPECT_EQ(std::string::npos, ReadFile(trace + ".1").find(" hoa zelmain: Exit"));
}

// A sample that never returns: every way of stopping still ends the process,
// within the stop wait (KX3_STOP_SECONDS, 1 s here) and some slack, with
// status 1 and a trace of what was abandoned.
TEST(Zelmain, StopsInBoundedTimeWhileASampleIsStuck) {
    struct Case {
        const char* name;
        bool background;                     // sampled by a thread of the probe, not the console
        const char* command;                 // console input that gets the sample stuck
        std::function<void(Probe&)> stop;    // null: the stuck sample asked to stop itself
    };
    const Case cases[] = {
        {"SIGTERM", false, "SELECT * FROM STUCK\n", [](Probe& p) { p.Signal(SIGTERM); }},
        {"SIGINT", false, "SELECT * FROM STUCK\n", [](Probe& p) { p.Signal(SIGINT); }},
        {"HOA_Shutdown", false, "SELECT * FROM STUCKSTOP\n", nullptr},
        {"QUIT", true, "", [](Probe& p) { p.Send("QUIT\n"); }},
        {"end of input", true, "", [](Probe& p) { p.CloseInput(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string mark = dir.File("stuck");
        const std::string trace = dir.File("trace.log");
        std::vector<std::string> env = {"PROBE_STUCK_MARK=" + mark, "KX3_TRACE_FILE=" + trace,
                                        "KX3_STOP_SECONDS=1", "KX3_TRACE=error"};
        if (c.background) env.push_back("PROBE_BACKGROUND_STUCK=1");
        Probe probe(env);
        if (*c.command) probe.Send(c.command);
        for (int i = 0; i < 2400 && access(mark.c_str(), F_OK) != 0; ++i) usleep(25000);
        ASSERT_EQ(0, access(mark.c_str(), F_OK)) << "the sample never started";
        if (c.stop) c.stop(probe);
        EXPECT_EQ(1, probe.Wait(60));
        EXPECT_EQ("", probe.output) << "no answer for the abandoned sample";
        std::stringstream text;
        text << std::ifstream(trace).rdbuf();
        EXPECT_NE(std::string::npos, text.str().find("Error: stop: abandoned TakeSample of request")) << text.str();
        EXPECT_NE(std::string::npos, text.str().find("Error: stop: ending the process after 1 s")) << text.str();
    }
}

}  // namespace
