/*
 * Runs a program in a forked child with stdin from /dev/null and stdout and stderr written to
 * files, then tracks it until it is reaped. The constructor builds argv and envp before fork, so
 * the child only opens files, duplicates descriptors, changes directory, resets signals and execs.
 * Reap is used by Running, WaitFor and the destructor, and ended_ makes every later call answer
 * true without waiting again. A child that cannot set itself up exits with 126, and one whose
 * execve fails exits with 127.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

// The map is ordered by name, so the entries are too; the sanitizer settings come last and only
// when the test has them set.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& environment) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    for (const char* passed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(passed)) entries.push_back(std::string(passed) + "=" + value);
    return entries;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, const std::string& workDir,
                           const std::string& outputFile, const std::string& errorFile) {
    std::vector<std::string> entries = ChildEnvironment(environment);
    std::vector<char*> envp;
    // These pointers point into the strings held by entries, which stay alive until execve; envp
    // and argv both end with the null pointer that execve needs.
    for (auto& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        // The test's own signal dispositions are not the child's business.
        for (int number : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) signal(number, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives execve, so it is cleared here, or the child would start with
        // the test's blocked signals still blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
}

// SIGKILL cannot be caught, so the blocking reap that follows cannot hang on a child that ignores
// gentler signals.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !ended_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
}

// Returns whether the child has been reaped. With block false, waitpid answers 0 while the child
// runs, which yields false. EINTR retries the wait, and the exit code or the ending signal is
// stored once.
bool ChildProcess::Reap(bool block) {
    if (pid_ <= 0 || ended_) return ended_;
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, block ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done != pid_) return false;
    ended_ = true;
    if (WIFEXITED(status)) exitStatus_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) endSignal_ = WTERMSIG(status);
    return true;
}

// Each call also reaps a child that has just ended, so ExitStatus is filled in without a separate
// wait.
bool ChildProcess::Running() { return pid_ > 0 && !Reap(false); }

void ChildProcess::Signal(int number) {
    if (pid_ > 0 && !ended_) kill(pid_, number);
}

// Polls a non-blocking reap about every 20 ms until the limit; it returns false when the child is
// still running at the deadline.
bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
    return WaitUntil([this] { return Reap(false); }, limit);
}
