// Configuration library: the data model and a small line parser for the
// syntax described in host/README.md ("Configuration file syntax").
#include "qnv.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform.h"
#include "ras1.h"

namespace QNV {
namespace {

// Bounds on what the parser accepts, so a wrong or hostile file cannot make
// the agent read or allocate without limit.
constexpr size_t kMaxFileBytes = 1024 * 1024;
// Counted without the newline. A single line filling a file at the size limit is refused by this
// bound.
constexpr size_t kMaxLineBytes = 64 * 1024;

// The newline is not blank, since Parse splits on it before Trim sees a line. Including '\r' lets
// CRLF lines trim cleanly.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// For example, " \t key \r" gives "key".
std::string Trim(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    return std::string(begin, end);
}

// What one file holds, collected before it is added to the caller's
// configuration so that a file with an error adds nothing.
struct ParsedSection {
    // Entries keep file order and duplicate keys; getEntryValue later takes the last one.
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};
struct ParsedInstance {
    std::string name;
    std::vector<ParsedSection> sections;
};

// Collects a whole text into instances_ and stops at the first error, reporting it through Fail.
// Callers call AddTo only after Parse succeeded, so a file with an error adds nothing.
class Parser {
public:
    // A null source name shows as "(text)" in messages.
    Parser(const char* sourceName, RAS1_EPB& epb) : source_(sourceName ? sourceName : "(text)"), epb_(epb) {}

    bool Parse(const char* text, size_t length) {
        if (length > kMaxFileBytes) return Fail(0, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
        // Zero length with null text is an empty file and is accepted.
        if (length > 0 && !text) return Fail(0, "no text");
        const char* p = text;
        const char* end = text + length;
        // A byte-order mark in front of the first line is not part of it.
        if (length >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        unsigned lineNumber = 0;
        while (p < end) {
            ++lineNumber;
            // Only '\n' ends a line; a trailing '\r' is trimmed as blank. A last line without a
            // newline is still parsed, and text ending in '\n' yields no extra line.
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* lineEnd = newline ? newline : end;
            if (static_cast<size_t>(lineEnd - p) > kMaxLineBytes)
                return Fail(lineNumber, "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
            if (std::memchr(p, '\0', static_cast<size_t>(lineEnd - p)))
                return Fail(lineNumber, "NUL byte in line");
            if (!ParseLine(lineNumber, p, lineEnd)) return false;
            p = newline ? newline + 1 : end;
        }
        return true;
    }

    // Instances merge by name with those already in config. Sections are always added anew, so a
    // repeated [s] under one instance gives a second section instead of extending the first.
    void AddTo(AgentConfig* config) const {
        for (const auto& parsed : instances_) {
            InstanceConfig* instance = config->getInstance(String(parsed.name));
            if (!instance) instance = config->addInstance(String(parsed.name));
            for (const auto& parsedSection : parsed.sections) {
                ConfigSection* section = instance->addSection(String(parsedSection.name));
                for (const auto& entry : parsedSection.entries)
                    section->addEntry(String(entry.first), String(entry.second));
            }
        }
    }

    // Reports an error at error level; line 0 names the file alone.
    bool Fail(unsigned line, const std::string& what) {
        // The message is formatted only when the levels RAS1_Sync returns include error; false is
        // returned either way.
        if (RAS1_Sync(epb_) & RAS1_LEVEL_ERROR) {
            if (line > 0)
                RAS1_Printf(epb_, __LINE__, "Error: %s:%u: %s\n", source_.c_str(), line, what.c_str());
            else
                RAS1_Printf(epb_, __LINE__, "Error: %s: %s\n", source_.c_str(), what.c_str());
        }
        return false;
    }

private:
    bool ParseLine(unsigned line, const char* begin, const char* end) {
        std::string text = Trim(begin, end);
        // Comments are whole lines only: a '#' after a value is part of the value.
        if (text.empty() || text[0] == '#' || text[0] == ';') return true;
        if (text[0] == '[') return ParseHeader(line, text);
        return ParseEntry(line, text);
    }

    bool ParseHeader(unsigned line, const std::string& text) {
        // A leading "[[" starts an instance header; a single "[" starts a section header.
        bool instance = text.compare(0, 2, "[[") == 0;
        size_t open = instance ? 2 : 1;
        const char* close = instance ? "]]" : "]";
        // The closing run is as long as the opening one: 2 for "]]" and 1 for "]".
        size_t closeLength = open;
        // For example, "[[a]" fails here because it is an instance header that does not end in
        // "]]", while "[]" passes and then fails as an empty name.
        if (text.size() < open + closeLength || text.compare(text.size() - closeLength, closeLength, close) != 0)
            return Fail(line, instance ? "instance header without closing \"]]\"" : "section header without closing \"]\"");
        std::string inner = text.substr(open, text.size() - open - closeLength);
        // For example, "[a]b]" fails here because its inner text "a]b" holds a bracket.
        if (inner.find_first_of("[]") != std::string::npos)
            return Fail(line, "bracket inside header name");
        std::string name = Trim(inner.data(), inner.data() + inner.size());
        if (name.empty()) return Fail(line, instance ? "empty instance name" : "empty section name");

        if (instance) {
            // Clearing section_ means entries after an instance header need a section header of
            // their own first.
            current_ = FindOrAddInstance(name);
            section_ = nullptr;
            return true;
        }
        // A section before any instance header goes to the instance named "". No header can name
        // that instance, since empty names are refused above.
        if (!current_) current_ = FindOrAddInstance("");
        // push_back may move the sections, so section_ is taken afresh from back().
        current_->sections.push_back(ParsedSection{name, {}});
        section_ = &current_->sections.back();
        return true;
    }

    bool ParseEntry(unsigned line, const std::string& text) {
        size_t equals = text.find('=');
        if (equals == std::string::npos) return Fail(line, "expected \"key = value\", \"[section]\" or \"[[instance]]\"");
        if (!section_) return Fail(line, "entry outside a section");
        // The line is split at the first '=', so the value may hold more: "a = b=c" gives key "a"
        // and value "b=c".
        std::string key = Trim(text.data(), text.data() + equals);
        if (key.empty()) return Fail(line, "empty key");
        for (char c : key)
            if (IsBlank(c) || c == '"') return Fail(line, "key \"" + key + "\" holds a blank or a quote");
        std::string value = Trim(text.data() + equals + 1, text.data() + text.size());
        // Only one pair of outer quotes is removed, with no escapes, and the quotes keep inner
        // blanks: "\" x \"" gives " x ". A lone quote fails because its size is below 2.
        if (!value.empty() && value[0] == '"') {
            if (value.size() < 2 || value.back() != '"')
                return Fail(line, "value of \"" + key + "\" lacks its closing quote");
            value = value.substr(1, value.size() - 2);
        }
        section_->entries.emplace_back(std::move(key), std::move(value));
        return true;
    }

    // A push_back may move every instance, which is why callers store the returned pointer again
    // right away.
    ParsedInstance* FindOrAddInstance(const std::string& name) {
        // A repeated instance header continues that instance.
        for (auto& instance : instances_)
            if (instance.name == name) return &instance;
        instances_.push_back(ParsedInstance{name, {}});
        section_ = nullptr;
        return &instances_.back();
    }

    std::string source_;
    RAS1_EPB& epb_;
    // current_ and section_ point into these vectors; each is set afresh
    // right after every push_back that could move the elements.
    std::vector<ParsedInstance> instances_;
    ParsedInstance* current_ = nullptr;
    ParsedSection* section_ = nullptr;
};

}  // namespace

// After an optional sign the whole string must be digits: blanks, an empty string or a lone sign
// fail. On false, *value is left untouched.
bool String::convertToInt(const String& text, int* value) {
    const std::string& s = text.text_;
    if (!value || s.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        i = 1;
    }
    if (i == s.size()) return false;
    // Accumulate towards the negative side, which holds INT_MIN.
    long long result = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c < '0' || c > '9') return false;
        // Accumulating downwards reaches INT_MIN exactly: "-2147483648" ends at -2147483648, while
        // "2147483648" also gets there and is then refused below. The check on each digit keeps
        // long inputs from overflowing long long.
        result = result * 10 - (c - '0');
        if (result < static_cast<long long>(INT_MIN)) return false;
    }
    if (!negative) {
        if (-result > static_cast<long long>(INT_MAX)) return false;
        result = -result;
    }
    *value = static_cast<int>(result);
    return true;
}

bool ConfigSection::getEntryValue(const String& key, String& value) const {
    // Scans from the back so the last of duplicate keys wins.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->first == key) {
            value = it->second;
            return true;
        }
    }
    return false;
}

void ConfigSection::addEntry(String key, String value) { entries_.emplace_back(std::move(key), std::move(value)); }

// An index past the end yields null.
ConfigSection* ConfigBase::getSection(unsigned index) {
    return index < sections_.size() ? sections_[index].get() : nullptr;
}

ConfigSection* ConfigBase::addSection(String name) {
    sections_.push_back(std::make_unique<ConfigSection>(std::move(name)));
    return sections_.back().get();
}

// Returns the first instance whose name matches exactly, or null.
InstanceConfig* AgentConfig::getInstance(const String& name) {
    for (auto& instance : instances_)
        if (instance->getName() == name) return instance.get();
    return nullptr;
}

InstanceConfig* AgentConfig::addInstance(String name) {
    instances_.push_back(std::make_unique<InstanceConfig>(std::move(name)));
    return instances_.back().get();
}

bool ConfigParser::parseConfigFromText(const char* text, size_t length, const char* sourceName,
                                       AgentConfig* config) {
    // Constructed once, on the first call.
    static RAS1_EPB epb("qnv", "parseConfigFromText");
    Parser parser(sourceName, epb);
    if (!config) return parser.Fail(0, "no configuration to fill");
    if (!parser.Parse(text, length)) return false;
    parser.AddTo(config);
    return true;
}

bool ConfigParser::parseConfigFromFile(const char* path, AgentConfig* config) {
    static RAS1_EPB epb("qnv", "parseConfigFromFile");
    Parser parser(path, epb);
    if (!path || !*path) return parser.Fail(0, "no file name");
    if (!config) return parser.Fail(0, "no configuration to fill");

    // Only a regular file is read: the open does not wait for a pipe's
    // writer, and a pipe or a device, which could block the start-up for
    // ever or never end, is refused.
    bool notRegular = false;
    FILE* file = kx3host::platform::OpenRegularFile(path, &notRegular);
    if (!file)
        return parser.Fail(0, notRegular ? std::string("cannot open: not a regular file")
                                         : std::string("cannot open: ") + std::strerror(errno));
    // Closes the file on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    // Read one byte more than allowed to tell a file at the limit from a larger one.
    std::string text(kMaxFileBytes + 1, '\0');
    size_t length = std::fread(&text[0], 1, text.size(), file);
    if (std::ferror(file)) return parser.Fail(0, std::string("cannot read: ") + std::strerror(errno));
    text.resize(length);
    if (length > kMaxFileBytes) return parser.Fail(0, "larger than " + std::to_string(kMaxFileBytes) + " bytes");
    if (!parser.Parse(text.data(), text.size())) return false;
    parser.AddTo(config);
    return true;
}

}  // namespace QNV
