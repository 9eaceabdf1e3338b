// The collector tests' and benchmarks' Java side: the agent's settings for a
// class path of test data-access classes, the start of the virtual machine,
// the scenario those classes serve and the calls they record.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kx3testsettings.h"

// The test class path of the program's group: a directory of archives.
// Each group's Java test environment defines it (kx3_java_test_env).
const char* TestClassPath();

// Sets the settings, points the virtual machine at TestClassPath() and starts
// it; the process ends if it cannot start. The scenario, the calls record and
// the message log live in a scratch directory removed at exit.
void StartTestVirtualMachine();

// The scenario of the next requests (see Scenario.java). Write() replaces the
// file and empties the calls record.
class Scenario {
public:
    Scenario& Fail(const std::string& step) { return Line("fail\t" + step); }
    Scenario& Throw(const std::string& step) { return Line("throw\t" + step); }
    Scenario& Count(int rows) { return Line("count\t" + std::to_string(rows)); }
    Scenario& Sleep(int millis) { return Line("sleep\t" + std::to_string(millis)); }
    Scenario& Pause(int row, int millis) { return Line("pause\t" + std::to_string(row) + "\t" + std::to_string(millis)); }
    Scenario& Generate(int rows, int columns) {
        return Line("generate\t" + std::to_string(rows) + "\t" + std::to_string(columns));
    }
    // One result row; std::nullopt is a null cell.
    Scenario& Row(const std::vector<std::optional<std::string>>& cells);
    // Records the calls of the classes (off by default).
    Scenario& RecordCalls() {
        recordCalls_ = true;
        return *this;
    }
    void Write() const;

private:
    Scenario& Line(const std::string& line) {
        lines_.push_back(line);
        return *this;
    }
    std::vector<std::string> lines_;
    bool recordCalls_ = false;
};

// The calls recorded since the scenario was written, one per line.
std::vector<std::string> RecordedCalls();

// The calls of one request up to its result: construct, setupJKS, setupDB.
std::vector<std::string> SetUpCalls(const std::string& javaClass);

