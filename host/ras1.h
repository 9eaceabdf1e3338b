// Trace facility of the host framework: one trace point per traced function,
// registered under its source unit, with level bits refreshed by RAS1_Sync.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>

// Level bits.
enum : unsigned {
    RAS1_LEVEL_ERROR = 0x80,
    RAS1_LEVEL_FLOW = 0x40,
    RAS1_LEVEL_DETAIL = 0x10,
    RAS1_LEVEL_ROW = 0x01,
};

// Event kinds for RAS1_Event.
enum : int {
    RAS1_EVENT_ENTRY = 0,
    RAS1_EVENT_EXIT_VALUE = 1,  // one extra int argument: the value returned
    RAS1_EVENT_EXIT = 2,
};

// Build-information record a unit can point its trace points at, so the
// trace can name the build that wrote it.
struct RAS1_BuildInfo {
    int numInfo;
    int numComments;
    const char* const* info;
    const char* const* comments;
};
using RAS1_BuildFn = RAS1_BuildInfo* (*)(RAS1_BuildInfo**);

// One trace point. Define it with static storage; it is constant-initialised.
struct RAS1_EPB {
    const char* unit;
    const char* function;
    RAS1_BuildFn build;
    std::atomic<unsigned> generation;
    std::atomic<unsigned> level;

    constexpr RAS1_EPB(const char* unitName, const char* functionName, RAS1_BuildFn buildFn = nullptr)
        : unit(unitName), function(functionName), build(buildFn), generation(0), level(0) {}
    RAS1_EPB(const RAS1_EPB&) = delete;
    RAS1_EPB& operator=(const RAS1_EPB&) = delete;
};

// Returns the trace point's level bits; re-reads the configuration only when
// it has changed since the point's last sync (one atomic load otherwise).
unsigned RAS1_Sync(RAS1_EPB& epb);

// Flow event: entry, exit, or exit with an int value (RAS1_EVENT_EXIT_VALUE).
void RAS1_Event(RAS1_EPB& epb, int line, int kind, ...);

// One trace record, printf-style. The caller checks the level first.
void RAS1_Printf(RAS1_EPB& epb, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// One trace record from a va_list, written whatever the current level.
int RAS1_Format(RAS1_EPB& epb, int line, const char* format, va_list args);

// Configuration and output, for the console, start-up and tests.
namespace ras1 {

// Replaces the level configuration. Syntax (comma-separated items):
//   <levels>            default levels for every unit
//   <unit>=<levels>     levels for one unit; "<prefix>*" matches a unit prefix
// <levels> is '+'-joined names: error, flow, detail, row, all, none, or a
// number such as 0x90. Returns false (and changes nothing) on a syntax error,
// with the reason in *error when given.
bool Configure(const char* configText, const char** error = nullptr);

// True when unit can name a rule of the configuration: not empty, without
// ',' or '=' and without blanks at either end, so that the configuration
// text reads back as the rules that were set.
bool IsUnitName(const char* unit);

// True when a trace point of a unit the pattern names ("<unit>", "<prefix>*"
// or "*") has been synced at least once: the unit is known to exist.
bool IsRegisteredUnit(const char* pattern);

// Sets the levels of one unit ("*" sets the default and drops all overrides).
bool SetUnitLevels(const char* unit, const char* levels, const char** error = nullptr);

// The configuration as text, in the syntax Configure accepts.
const char* CurrentConfiguration(char* buffer, size_t size);

// Directs the trace to a file; records beyond maxBytes rotate the file to
// "<path>.1". Passing nullptr restores the default from the environment.
void SetFile(const char* path, size_t maxBytes);

// Name of the trace file in use.
const char* FileName();

// Asks for the trace file to be closed and opened again by name, so that a
// file moved away (log rotation) is left alone and a fresh one is written,
// beginning with the record "Trace file reopened." whatever the levels.
// Safe in a signal handler: it only sets a flag. The next record, or
// ReopenIfRequested, does the reopening.
void RequestReopen();

// Reopens the trace file now when RequestReopen was called since the last
// reopening (creating the fresh file at once); true when it did.
bool ReopenIfRequested();

}  // namespace ras1
