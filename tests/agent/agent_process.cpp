/*
 * Starts the agent program as a child process, with pipes on its standard input and output, in two
 * ways. RunAgent writes all the input, reads output until end of file, reaps the child and returns
 * its output, standard error, exit status or signal. RunningAgent keeps the child running: Send
 * writes, ReadUntil adds to output_text_, Finish closes the input and reaps, and the destructor
 * kills whatever is still running. Every descriptor is opened with O_CLOEXEC, so only the copies
 * made with dup2 reach the program. AgentNameOfThisHost turns the node name into the agent name.
 */
#include "agent_process.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "agent/kx3startup.h"
#include "child_process.h"

namespace {

// Writes the whole string despite partial writes, retrying on EINTR; on any other error, or a
// zero-byte write, it stops without reporting.
void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

AgentRun RunAgent(const std::map<std::string, std::string>& environment, const std::string& workDir,
                  const std::string& input) {
    AgentRun run;
    // envp points into the buffers of entries, so entries must stay alive until execve.
    std::vector<std::string> entries = ChildEnvironment(environment);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string program = KX3_AGENT_PROGRAM;
    char* argv[] = {&program[0], nullptr};

    // Standard error goes to a file, read once the agent has ended, so that
    // neither output can block the other.
    const char* base = std::getenv("TMPDIR");
    std::string errorsPath = std::string(base && *base ? base : "/tmp") + "/kx3_agent_stderr_XXXXXX";
    // mkostemp replaces the XXXXXX in errorsPath with a unique suffix and opens the file.
    int errors = mkostemp(&errorsPath[0], O_CLOEXEC);
    if (errors < 0) return run;
    // Unlinked at once, so the file disappears when its last descriptor closes, yet it can still
    // be read through errors.
    unlink(errorsPath.c_str());
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(errors);
        return run;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        close(errors);
        return run;
    }
    // Input larger than a pipe holds is not needed here; write it before
    // reading, after the child has its ends.
    pid_t child = fork();
    // In the child, the dup2 copies lose O_CLOEXEC and survive execve while the originals close.
    // Exit status 126 means chdir failed and 127 means execve failed.
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(errors, STDERR_FILENO);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    // out[1] must be closed here, or the read loop below would never see end of file.
    close(in[0]);
    close(out[1]);
    if (child > 0) {
        // A broken pipe when the agent ends before reading is not an error here.
        std::signal(SIGPIPE, SIG_IGN);
        WriteAll(in[1], input);
    }
    // Closing in[1] gives the agent end of input.
    close(in[1]);
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.output.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    // When fork failed, out[1] was already closed, so output is empty and run keeps exitStatus -1.
    if (child < 0) {
        close(errors);
        return run;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's writes moved the file offset it shares with errors, so reading must start again
    // from 0.
    lseek(errors, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(errors, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        run.errors.append(buffer, static_cast<size_t>(n));
    }
    close(errors);
    // For a reaped child exactly one of these is true; the other field keeps its default.
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

// Returns "$UNKNOWN$" when uname fails; otherwise the name is derived from the node name into a
// 32-byte buffer.
std::string AgentNameOfThisHost() {
    struct utsname system;
    char name[32];
    if (uname(&system) != 0) return "$UNKNOWN$";
    kx3AgentNameFromNodeName(system.nodename, name, sizeof name);
    return name;
}

// The child gets exactly the given map as its environment, and its standard error is inherited
// from the test. If a pipe fails, or fork fails, pid_ stays or becomes negative and Started is
// false.
RunningAgent::RunningAgent(const std::map<std::string, std::string>& environment, const std::string& workDir) {
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(&entry[0]);
    envp.push_back(nullptr);
    std::string program = KX3_AGENT_PROGRAM;
    char* argv[] = {&program[0], nullptr};
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::signal(SIGPIPE, SIG_IGN);
    pid_t child = fork();
    if (child == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (chdir(workDir.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    pid_ = child;
}

// If Finish has run, pid_ is -1 and nothing is killed. Otherwise SIGKILL is sent even to a child
// that has already exited, and waitpid reaps it either way.
RunningAgent::~RunningAgent() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void RunningAgent::Send(const std::string& text) {
    if (input_ >= 0) WriteAll(input_, text);
}

// The search covers everything read so far, so a match split across two reads is still found. The
// return value is all output since start, which may lack text if the output ended first.
std::string RunningAgent::ReadUntil(const std::string& text) {
    char buffer[4096];
    while (output_ >= 0 && output_text_.find(text) == std::string::npos) {
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output_text_.append(buffer, static_cast<size_t>(n));
    }
    return output_text_;
}

// A NUL byte is the target, so output without one is read to end of file. Closing the input first
// lets the agent see end of input. The result is -1 if the child never started or was ended by a
// signal.
int RunningAgent::Finish() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    ReadUntil(std::string(1, '\0'));  // to the end of its output
    int status = 0;
    if (pid_ <= 0) return -1;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
