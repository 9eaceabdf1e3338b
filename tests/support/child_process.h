// A program started as a child process that the test stops itself: standard
// input from /dev/null, standard output and error to files, signals, and a
// bounded wait for its end. The destructor kills (SIGKILL) and reaps a child
// still running, so a failing test leaves nothing behind.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

// "NAME=value" entries of exactly the given environment plus the sanitizer
// options of the test's own, for a child's execve.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& environment);

class ChildProcess {
public:
    // Starts program with the arguments after it, exactly the given
    // environment (plus the sanitizer options of the test's own), in workDir.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& workDir,
                 const std::string& outputFile, const std::string& errorFile);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Running();
    void Signal(int number);
    // Waits until the child ends or the time is up; true when it ended.
    bool WaitFor(std::chrono::milliseconds limit);
    // After the end: the status passed to exit, or -1; the ending signal, or 0.
    int ExitStatus() const { return exitStatus_; }
    int EndSignal() const { return endSignal_; }

private:
    bool Reap(bool block);

    pid_t pid_ = -1;
    bool ended_ = false;
    int exitStatus_ = -1;
    int endSignal_ = 0;
};

// Polls until condition holds or the time is up; the condition's last value.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        struct timespec pause = {0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}
