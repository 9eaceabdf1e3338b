// Trace facility: level configuration with a generation counter, and a
// size-limited, rotated trace file written one record per line.
#include "ras1.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bss1.h"

// The project version, given by the build; builds outside CMake (the fuzz
// scripts) have none.
#ifndef KX3_VERSION_TEXT
#define KX3_VERSION_TEXT "unknown"
#endif

namespace {

constexpr unsigned kDefaultLevels = RAS1_LEVEL_ERROR;
constexpr size_t kDefaultMaxBytes = 10u * 1024u * 1024u;
constexpr unsigned long kDefaultMaxKb = kDefaultMaxBytes / 1024u;
// 4 GiB: a larger trace file is no longer one an operator can read.
constexpr unsigned long kLargestMaxKb = 4ul * 1024ul * 1024ul;
constexpr const char* kDefaultFile = "./kx3agent_trace.log";
// KX3_TRACE_FILE naming standard error rather than a file.
constexpr const char* kStandardErrorName = "stderr";

struct UnitRule {
    std::string pattern;  // exact unit, or prefix when it ends with '*'
    unsigned levels;
};

struct Config {
    unsigned defaultLevels = kDefaultLevels;
    std::vector<UnitRule> rules;
};

// The trace outlives every other part of the process: the Java virtual
// machine's threads reach it through the vfprintf hook at any time, also
// while the process exits and static objects are being destroyed. So its
// state lives on the heap and is never destroyed.
Config& ConfigState() {
    static Config* config = new Config;
    return *config;
}
std::string& FileNameState() {
    static std::string* name = new std::string;
    return *name;
}

std::mutex g_configMutex;
// Units whose trace points have synced; like the rest, never destroyed.
std::set<std::string>& UnitsState() {
    static std::set<std::string>* units = new std::set<std::string>;
    return *units;
}
bool g_configLoaded = false;
// Starts at 1 so that a fresh trace point (generation 0) always syncs once.
std::atomic<unsigned> g_generation{1};

std::mutex g_fileMutex;
FILE* g_file = nullptr;
size_t g_maxBytes = kDefaultMaxBytes;
size_t g_written = 0;
bool g_fileChosen = false;
// The trace goes to standard error: asked for ("stderr"), or because the
// file could not be opened.
bool g_toStandardError = false;
// The build the trace names whenever its file is opened: taken from the
// first trace point that names one.
std::atomic<RAS1_BuildFn> g_build{nullptr};
// A KX3_TRACE_MAX_KB that cannot be used, written once the file is open.
std::string g_fileSettingError;
// Lock-free, so that a signal handler may set it.
std::atomic<bool> g_reopenRequested{false};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool ParseLevels(const std::string& text, unsigned* levels) {
    if (text.empty()) return false;
    unsigned result = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('+', start);
        if (end == std::string::npos) end = text.size();
        std::string word = Trim(text.substr(start, end - start));
        for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (word == "error") result |= RAS1_LEVEL_ERROR;
        else if (word == "flow") result |= RAS1_LEVEL_FLOW;
        else if (word == "detail") result |= RAS1_LEVEL_DETAIL;
        else if (word == "row") result |= RAS1_LEVEL_ROW;
        else if (word == "all") result |= RAS1_LEVEL_ERROR | RAS1_LEVEL_FLOW | RAS1_LEVEL_DETAIL | RAS1_LEVEL_ROW;
        else if (word == "none") result |= 0;
        else {
            char* endp = nullptr;
            unsigned long n = std::strtoul(word.c_str(), &endp, 0);
            if (word.empty() || *endp != '\0' || n > 0xff) return false;
            result |= static_cast<unsigned>(n);
        }
        start = end + 1;
    }
    *levels = result;
    return true;
}

bool ParseConfig(const char* configText, Config* out, const char** error) {
    Config config;
    std::string text = configText ? configText : "";
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = Trim(text.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        size_t eq = item.find('=');
        unsigned levels = 0;
        if (eq == std::string::npos) {
            if (!ParseLevels(item, &levels)) {
                if (error) *error = "unknown trace level";
                return false;
            }
            config.defaultLevels = levels;
        } else {
            std::string unit = Trim(item.substr(0, eq));
            if (unit.empty()) {
                if (error) *error = "empty unit name";
                return false;
            }
            if (!ParseLevels(Trim(item.substr(eq + 1)), &levels)) {
                if (error) *error = "unknown trace level";
                return false;
            }
            if (unit == "*") {
                config.defaultLevels = levels;
                config.rules.clear();
            } else {
                config.rules.push_back({unit, levels});
            }
        }
    }
    *out = std::move(config);
    return true;
}

// A KX3_TRACE that cannot be used, reported by the next RAS1_Sync once the
// configuration lock is released (writing takes the file lock).
std::string g_environmentError;

void LoadConfigLocked() {
    if (g_configLoaded) return;
    g_configLoaded = true;
    const char* configText = std::getenv("KX3_TRACE");
    if (!configText) return;
    Config config;
    const char* error = "unknown trace level";
    if (ParseConfig(configText, &config, &error)) ConfigState() = std::move(config);
    else g_environmentError = std::string("Error: KX3_TRACE \"") + configText + "\": " + error + "; using the default levels";
}

unsigned LevelsForUnitLocked(const char* unit) {
    unsigned levels = ConfigState().defaultLevels;
    // The last matching rule wins, so later items override earlier ones.
    for (const auto& rule : ConfigState().rules) {
        const std::string& p = rule.pattern;
        bool match = false;
        if (!p.empty() && p.back() == '*') match = std::strncmp(unit, p.c_str(), p.size() - 1) == 0;
        else match = p == unit;
        if (match) levels = rule.levels;
    }
    return levels;
}

void ChooseFileLocked() {
    if (g_fileChosen) return;
    g_fileChosen = true;
    const char* path = std::getenv("KX3_TRACE_FILE");
    FileNameState() = (path && *path) ? path : kDefaultFile;
    g_toStandardError = FileNameState() == kStandardErrorName;
    const char* maxKb = std::getenv("KX3_TRACE_MAX_KB");
    if (maxKb && *maxKb) {
        // Digits only: strtoul alone would take "-1" as its largest value,
        // whose KiB overflow the size, and rotate on every record.
        bool digits = std::strspn(maxKb, "0123456789") == std::strlen(maxKb);
        errno = 0;
        unsigned long long kb = digits ? std::strtoull(maxKb, nullptr, 10) : 0;
        if (digits && errno == 0 && kb >= 1 && kb <= kLargestMaxKb) {
            g_maxBytes = static_cast<size_t>(kb) * 1024u;
        } else {
            g_maxBytes = kDefaultMaxBytes;
            g_fileSettingError = std::string("Error: KX3_TRACE_MAX_KB \"") + maxKb + "\" is not a number from 1 to " +
                                 std::to_string(kLargestMaxKb) + "; using " + std::to_string(kDefaultMaxKb) + ".";
        }
    }
}

void WriteRecordLocked(const RAS1_EPB& epb, const char* text);

// The first records of every opened trace: why it is not the file asked
// for, the build and the version.
void ReportOpenedLocked(const std::string& openError) {
    static RAS1_EPB report("ras1", "open");
    if (!openError.empty()) WriteRecordLocked(report, openError.c_str());
    RAS1_BuildFn build = g_build.load();
    if (!build) return;  // a program without a build record (tools, tests)
    RAS1_BuildInfo* info = nullptr;
    build(&info);
    std::string text = "build";
    if (info && info->info) {
        for (int i = 0; i < info->numInfo; ++i) {
            if (info->info[i] && *info->info[i]) {
                text += ' ';
                text += info->info[i];
            }
        }
    }
    text += "; version " KX3_VERSION_TEXT;
    WriteRecordLocked(report, text.c_str());
}

bool OpenFileLocked() {
    ChooseFileLocked();
    if (g_file) return true;
    std::string openError;
    if (!g_toStandardError) {
        // Binary: the same bytes on every platform, and sizes that count them.
        g_file = std::fopen(FileNameState().c_str(), "ab");
        if (g_file) {
            std::fseek(g_file, 0, SEEK_END);
            long pos = std::ftell(g_file);
            g_written = pos > 0 ? static_cast<size_t>(pos) : 0;
        } else {
            // A trace that vanishes hides every reason the agent might give.
            openError = "Error: cannot open trace file \"" + FileNameState() + "\": " + std::strerror(errno) +
                        "; the trace goes to standard error.";
            g_toStandardError = true;
        }
    }
    if (g_toStandardError) g_file = stderr;
    ReportOpenedLocked(openError);
    return true;
}

void CloseFileLocked() {
    if (g_file && g_file != stderr) std::fclose(g_file);
    g_file = nullptr;
}

void RotateLocked() {
    if (!g_file || g_file == stderr) return;
    std::fclose(g_file);
    g_file = nullptr;
    std::string old = FileNameState() + ".1";
    std::rename(FileNameState().c_str(), old.c_str());
    g_written = 0;
    OpenFileLocked();
}

// When a reopening was asked for: closes the file and opens it again by name
// (a fall-back to standard error tries the file again), and starts the fresh
// file with a record that says so, whatever the levels.
bool TakeReopenLocked() {
    if (!g_reopenRequested.exchange(false)) return false;
    CloseFileLocked();
    g_toStandardError = FileNameState() == kStandardErrorName;
    static RAS1_EPB epb("ras1", "Reopen");
    WriteRecordLocked(epb, "Trace file reopened.");
    return true;
}

void WriteRecordLocked(const RAS1_EPB& epb, const char* text) {
    TakeReopenLocked();
    if (!OpenFileLocked()) return;
    if (!g_fileSettingError.empty()) {
        static RAS1_EPB report("ras1", "configure");
        std::string error;
        error.swap(g_fileSettingError);
        WriteRecordLocked(report, error.c_str());
    }
    struct timespec now;
    BSS1_GetTime(&now);
    time_t secs = now.tv_sec;
    struct tm local;
    localtime_r(&secs, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    // One record per line: drop trailing newlines, fold inner ones.
    std::string body = text ? text : "";
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    for (auto& c : body)
        if (c == '\n' || c == '\r') c = ' ';

    int n = std::fprintf(g_file, "%s.%03ld [%lu] %s %s: %s\n", stamp, now.tv_nsec / 1000000L,
                         BSS1_ThreadID(), epb.unit ? epb.unit : "?",
                         epb.function ? epb.function : "?", body.c_str());
    std::fflush(g_file);
    if (g_file == stderr) return;
    if (n > 0) g_written += static_cast<size_t>(n);
    if (g_written >= g_maxBytes) RotateLocked();
}

void WriteRecord(const RAS1_EPB& epb, const char* text) {
    if (epb.build && !g_build.load()) g_build.store(epb.build);
    std::lock_guard<std::mutex> lock(g_fileMutex);
    WriteRecordLocked(epb, text);
}

void VWrite(RAS1_EPB& epb, const char* format, va_list args) {
    char stackBuffer[2048];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof stackBuffer) {
        WriteRecord(epb, stackBuffer);
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    WriteRecord(epb, big.data());
}

}  // namespace

unsigned RAS1_Sync(RAS1_EPB& epb) {
    unsigned current = g_generation.load(std::memory_order_acquire);
    if (epb.generation.load(std::memory_order_acquire) == current)
        return epb.level.load(std::memory_order_relaxed);
    // The first trace point naming a build names it for the whole trace;
    // the agent's main syncs one before anything is written.
    if (epb.build && !g_build.load()) g_build.store(epb.build);
    unsigned levels = 0;
    std::string environmentError;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        LoadConfigLocked();
        environmentError.swap(g_environmentError);
        current = g_generation.load(std::memory_order_acquire);
        levels = LevelsForUnitLocked(epb.unit ? epb.unit : "");
        if (epb.unit) UnitsState().insert(epb.unit);
        epb.level.store(levels, std::memory_order_relaxed);
        epb.generation.store(current, std::memory_order_release);
    }
    if (!environmentError.empty()) {
        static RAS1_EPB report("ras1", "configure");
        WriteRecord(report, environmentError.c_str());
    }
    return levels;
}

void RAS1_Event(RAS1_EPB& epb, int /*line*/, int kind, ...) {
    char text[64];
    if (kind == RAS1_EVENT_ENTRY) {
        std::snprintf(text, sizeof text, "Entry");
    } else if (kind == RAS1_EVENT_EXIT_VALUE) {
        va_list args;
        va_start(args, kind);
        int value = va_arg(args, int);
        va_end(args);
        std::snprintf(text, sizeof text, "Exit: 0x%x", static_cast<unsigned>(value));
    } else {
        std::snprintf(text, sizeof text, "Exit");
    }
    WriteRecord(epb, text);
}

void RAS1_Printf(RAS1_EPB& epb, int /*line*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VWrite(epb, format, args);
    va_end(args);
}

int RAS1_Format(RAS1_EPB& epb, int /*line*/, const char* format, va_list args) {
    VWrite(epb, format, args);
    return 0;
}

namespace ras1 {

bool Configure(const char* configText, const char** error) {
    Config config;
    if (!ParseConfig(configText, &config, error)) return false;
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_configLoaded = true;
    ConfigState() = std::move(config);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool IsUnitName(const char* unit) {
    if (!unit || !*unit || std::strpbrk(unit, ",=")) return false;
    return Trim(unit) == unit;
}

bool IsRegisteredUnit(const char* pattern) {
    if (!pattern) return false;
    std::string text = pattern;
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (!text.empty() && text.back() == '*') {
        text.pop_back();
        auto first = UnitsState().lower_bound(text);
        return first != UnitsState().end() && first->compare(0, text.size(), text) == 0;
    }
    return UnitsState().count(text) > 0;
}

bool SetUnitLevels(const char* unit, const char* levelsText, const char** error) {
    unsigned levels = 0;
    if (!unit || !*unit) {
        if (error) *error = "empty unit name";
        return false;
    }
    if (!IsUnitName(unit)) {
        if (error) *error = "unit name holds ',', '=' or blanks at an end";
        return false;
    }
    if (!levelsText || !ParseLevels(Trim(levelsText), &levels)) {
        if (error) *error = "unknown trace level";
        return false;
    }
    std::lock_guard<std::mutex> lock(g_configMutex);
    LoadConfigLocked();
    if (std::strcmp(unit, "*") == 0) {
        ConfigState().defaultLevels = levels;
        ConfigState().rules.clear();
    } else {
        // The rule goes last, so it wins; an earlier one for the same unit
        // would only grow the list with every change.
        auto& rules = ConfigState().rules;
        for (auto it = rules.begin(); it != rules.end();) it = it->pattern == unit ? rules.erase(it) : it + 1;
        rules.push_back({unit, levels});
    }
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

const char* CurrentConfiguration(char* buffer, size_t size) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    LoadConfigLocked();
    std::string text = "0x";
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x", ConfigState().defaultLevels);
    text = std::string("0x") + hex;
    for (const auto& rule : ConfigState().rules) {
        std::snprintf(hex, sizeof hex, "%02x", rule.levels);
        text += "," + rule.pattern + "=0x" + hex;
    }
    if (buffer && size > 0) {
        std::snprintf(buffer, size, "%s", text.c_str());
    }
    return buffer;
}

void SetFile(const char* path, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    CloseFileLocked();
    g_fileChosen = false;
    g_toStandardError = false;
    g_maxBytes = kDefaultMaxBytes;
    g_fileSettingError.clear();
    if (path) {
        g_fileChosen = true;
        FileNameState() = path;
        g_toStandardError = FileNameState() == kStandardErrorName;
        g_maxBytes = maxBytes > 0 ? maxBytes : kDefaultMaxBytes;
    }
}

void RequestReopen() { g_reopenRequested.store(true); }

bool ReopenIfRequested() {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    return TakeReopenLocked();
}

const char* FileName() {
    std::lock_guard<std::mutex> lock(g_fileMutex);
    ChooseFileLocked();
    return FileNameState().c_str();
}

}  // namespace ras1
