// Test helper: directs the trace to a file of the test's own with the given
// levels, and reads the records back as (unit, function, text), leaving out
// the report of the build that the trace writes once per process.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ras1.h"

struct TraceRecord {
    std::string unit;
    std::string function;
    std::string text;
};

class TraceCapture {
public:
    explicit TraceCapture(const char* levels) {
        char path[] = "/tmp/kx3traceXXXXXX";
        int fd = mkstemp(path);
        if (fd >= 0) close(fd);
        path_ = path;
        ras1::SetFile(path_.c_str(), 64u * 1024u * 1024u);
        ras1::Configure(levels);
    }
    ~TraceCapture() {
        ras1::Configure("error");
        ras1::SetFile(nullptr, 0);
        std::remove(path_.c_str());
        std::remove((path_ + ".1").c_str());
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Records written since the capture began, optionally of one unit only.
    std::vector<TraceRecord> Records(const std::string& unit = "") const {
        std::vector<TraceRecord> records;
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            // "<date> <time> [<thread>] <unit> <function>: <text>"
            size_t bracket = line.find("] ");
            if (bracket == std::string::npos) continue;
            size_t unitStart = bracket + 2;
            size_t unitEnd = line.find(' ', unitStart);
            if (unitEnd == std::string::npos) continue;
            size_t colon = line.find(": ", unitEnd + 1);
            if (colon == std::string::npos) continue;
            TraceRecord record{line.substr(unitStart, unitEnd - unitStart),
                               line.substr(unitEnd + 1, colon - unitEnd - 1), line.substr(colon + 2)};
            if (record.text.compare(0, 6, "build ") == 0) continue;  // the once-per-process build report
            if (unit.empty() || record.unit == unit) records.push_back(record);
        }
        return records;
    }

    // Texts of the records of one unit and function.
    std::vector<std::string> Texts(const std::string& unit, const std::string& function) const {
        std::vector<std::string> texts;
        for (const TraceRecord& record : Records(unit))
            if (record.function == function) texts.push_back(record.text);
        return texts;
    }

private:
    std::string path_;
};
