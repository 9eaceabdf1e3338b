// A private trace file for one test: points the trace at a fresh file with
// the given levels and reads back what was written.
#pragma once

#include <string>

class TraceFile {
public:
    explicit TraceFile(const char* levels);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    std::string Contents() const;
    // Number of records that contain text.
    int Count(const std::string& text) const;

private:
    std::string path_;
};
