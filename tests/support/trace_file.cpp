/*
 * Gives one test its own trace file and reads back what the trace wrote there. The constructor
 * makes a unique file under TMPDIR, or under /tmp when TMPDIR is unset or empty, then points the
 * ras1 trace at it with the given levels. The destructor sets the levels back to "error", detaches
 * the trace and deletes the file. Each reader reopens and rereads the whole file, so it sees every
 * record written so far.
 */
#include "trace_file.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ras1.h"

TraceFile::TraceFile(const char* levels) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/kx3_test_trace_XXXXXX";
    int fd = mkstemp(&pattern[0]);
    // Only the file's name is needed, because ras1 opens the file itself.
    if (fd >= 0) close(fd);
    path_ = pattern;
    ras1::SetFile(path_.c_str(), 0);
    ras1::Configure(levels);
}

TraceFile::~TraceFile() {
    ras1::Configure("error");
    ras1::SetFile(nullptr, 0);
    std::remove(path_.c_str());
}

std::string TraceFile::ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A record reads "<date> <time> [<thread>] <unit> <function>: <message>".
std::vector<std::string> TraceFile::MessagesOf(const std::string& contents) {
    std::vector<std::string> messages;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        size_t thread = line.find("] ");
        // The search for ": " starts after "] ", so any colon before the thread bracket cannot end
        // the prefix. A line with no "] " is skipped. For example, "... [7] hoa Run: started"
        // yields "started".
        size_t colon = thread == std::string::npos ? std::string::npos : line.find(": ", thread);
        if (colon != std::string::npos) messages.push_back(line.substr(colon + 2));
    }
    return messages;
}

std::string TraceFile::Contents() const { return ReadFile(path_); }

int TraceFile::Count(const std::string& text) const {
    std::istringstream lines(Contents());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

std::vector<std::string> TraceFile::Messages() const { return MessagesOf(Contents()); }

int TraceFile::CountMessage(const std::string& text) const {
    std::vector<std::string> messages = Messages();
    return static_cast<int>(std::count(messages.begin(), messages.end(), text));
}
