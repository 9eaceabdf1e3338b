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

// The agent's name on this host: the configuration file is "<name>_x3.cfg".
std::string AgentNameOfThisHost();
