#include "trace_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ras1.h"

TraceFile::TraceFile(const char* levels) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/kx3_util_trace_XXXXXX";
    int fd = mkstemp(&pattern[0]);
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

std::string TraceFile::Contents() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int TraceFile::Count(const std::string& text) const {
    std::istringstream lines(Contents());
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}
