/*
 * Redirects the ras1 trace to a file in the capture's own temporary directory and parses it back.
 * Every reader rereads the whole file through Contents and splits each line of the form date time
 * [thread] unit function: text at the first "] " and the ": " after it. The destructor restores
 * the error level and detaches the file before dir_ removes the directory.
 */
#include "trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "files.h"
#include "ras1.h"

namespace {

// A trace of a test may be long; it is read whole, so it is not rotated away.
constexpr size_t kTraceBytes = 64u * 1024u * 1024u;

}  // namespace

// path_ can be built from dir_ because dir_ is declared, and so constructed, before path_.
TraceCapture::TraceCapture(const char* levels) : path_(dir_.File("trace.log")) {
    ras1::SetFile(path_.c_str(), kTraceBytes);
    EXPECT_TRUE(ras1::Configure(levels)) << "trace levels " << levels;
}

TraceCapture::~TraceCapture() {
    ras1::Configure("error");
    ras1::SetFile(nullptr, 0);
}

std::string TraceCapture::Contents() const { return ReadFile(path_); }

std::vector<std::string> TraceCapture::MessagesOf(const std::string& contents) {
    std::vector<std::string> messages;
    std::istringstream lines(contents);
    for (std::string line; std::getline(lines, line);) {
        size_t thread = line.find("] ");
        // The search starts after the thread bracket. Lines without both markers are not counted
        // as messages and are dropped.
        size_t colon = thread == std::string::npos ? std::string::npos : line.find(": ", thread);
        if (colon != std::string::npos) messages.push_back(line.substr(colon + 2));
    }
    return messages;
}

int TraceCapture::Count(const std::string& text) const {
    std::istringstream lines(Contents());
    int count = 0;
    // The text may match anywhere in the line, timestamp and unit included, unlike CountMessage,
    // which needs the whole message.
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

std::vector<std::string> TraceCapture::Messages() const { return MessagesOf(Contents()); }

int TraceCapture::CountMessage(const std::string& text) const {
    std::vector<std::string> messages = Messages();
    return static_cast<int>(std::count(messages.begin(), messages.end(), text));
}

std::vector<TraceRecord> TraceCapture::Records(const std::string& unit) const {
    std::vector<TraceRecord> records;
    std::istringstream lines(Contents());
    for (std::string line; std::getline(lines, line);) {
        size_t bracket = line.find("] ");
        if (bracket == std::string::npos) continue;
        size_t unitStart = bracket + 2;
        // The unit ends at the first space after the bracket, and the function runs from there to
        // ": "; for example, in [t1] net open: done the unit is net, the function is open and the
        // text is done.
        size_t unitEnd = line.find(' ', unitStart);
        if (unitEnd == std::string::npos) continue;
        size_t colon = line.find(": ", unitEnd + 1);
        if (colon == std::string::npos) continue;
        TraceRecord record{line.substr(unitStart, unitEnd - unitStart), line.substr(unitEnd + 1, colon - unitEnd - 1),
                           line.substr(colon + 2)};
        if (record.text.compare(0, 6, "build ") == 0) continue;  // the once-per-process build report
        // An empty unit keeps the records of every unit.
        if (unit.empty() || record.unit == unit) records.push_back(record);
    }
    return records;
}

std::vector<std::string> TraceCapture::Texts(const std::string& unit, const std::string& function) const {
    std::vector<std::string> texts;
    for (const TraceRecord& record : Records(unit))
        if (record.function == function) texts.push_back(record.text);
    return texts;
}
