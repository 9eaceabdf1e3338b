// A private trace for one test: points the trace at a fresh file of the
// test's own with the given levels, reads back what was written, and puts the
// default back at the end.
#pragma once

#include <string>
#include <vector>

#include "temp_dir.h"

// One trace record: "<date> <time> [<thread>] <unit> <function>: <text>".
struct TraceRecord {
    std::string unit;
    std::string function;
    std::string text;
};

class TraceCapture {
public:
    // The test fails when the trace refuses levels.
    explicit TraceCapture(const char* levels = "error");
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& Path() const { return path_; }
    // Everything written so far.
    std::string Contents() const;
    // Number of records that contain text.
    int Count(const std::string& text) const;
    // The message of every record, without time, thread, unit and function.
    std::vector<std::string> Messages() const;
    // Number of records whose message is exactly text.
    int CountMessage(const std::string& text) const;
    // The records, optionally of one unit only, leaving out the report of the
    // build that the trace writes once per process.
    std::vector<TraceRecord> Records(const std::string& unit = "") const;
    // Texts of the records of one unit and function, in order.
    std::vector<std::string> Texts(const std::string& unit, const std::string& function) const;

    // The messages of any trace text (see Messages).
    static std::vector<std::string> MessagesOf(const std::string& contents);

private:
    TempDir dir_;
    std::string path_;
};
