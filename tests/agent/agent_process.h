// Runs the real kx3agent program as a subprocess with an environment of the
// test's choosing, feeding its console and collecting its output.
#pragma once

#include <map>
#include <string>

struct AgentRun {
    int exitStatus = -1;    // the status passed to exit, or -1
    int signal = 0;         // the signal that ended it, or 0
    std::string output;     // standard output
    std::string errors;     // standard error
};

// Runs the program with exactly the given environment (plus the sanitizer
// options of the test's own environment), in directory workDir, with input
// on its standard input.
AgentRun RunAgent(const std::map<std::string, std::string>& environment, const std::string& workDir,
                  const std::string& input);

// The program running in the background: its console is written to and
// read from while it runs. Ended with Finish, or killed at destruction.
class RunningAgent {
public:
    RunningAgent(const std::map<std::string, std::string>& environment, const std::string& workDir);
    ~RunningAgent();
    RunningAgent(const RunningAgent&) = delete;
    RunningAgent& operator=(const RunningAgent&) = delete;

    bool Started() const { return pid_ > 0; }
    void Send(const std::string& text);
    // Reads standard output until it holds text (or ends); all read so far.
    std::string ReadUntil(const std::string& text);
    // Closes the input and waits: the exit status, or -1.
    int Finish();

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string output_text_;
};

// The agent's name on this host: the configuration file is "<name>_x3.cfg".
std::string AgentNameOfThisHost();
