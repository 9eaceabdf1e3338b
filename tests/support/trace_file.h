// A private trace file for one test: points the trace at a fresh file with
// the given levels and reads back what was written.
#pragma once

#include <string>
#include <vector>

class TraceFile {
public:
    explicit TraceFile(const char* levels);
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    const std::string& Path() const { return path_; }
    std::string Contents() const;
    // Number of records that contain text.
    int Count(const std::string& text) const;
    // The message of every record, without time, thread, unit and function.
    std::vector<std::string> Messages() const;
    // Number of records whose message is exactly text.
    int CountMessage(const std::string& text) const;

    // The same readings for any trace file.
    static std::string ReadFile(const std::string& path);
    static std::vector<std::string> MessagesOf(const std::string& contents);

private:
    std::string path_;
};
