// Configuration library: a file holds instances, an instance holds an ordered
// list of named sections, a section holds key = value entries. Syntax in
// host/README.md.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QNV {

// A terminated copy of a String's text that converts to const char*.
class CharStar {
public:
    explicit CharStar(std::string text) : text_(std::move(text)) {}
    operator const char*() const { return text_.c_str(); }
    const char* get() const { return text_.c_str(); }

private:
    std::string text_;
};

class String {
public:
    String() = default;
    String(const char* text) : text_(text ? text : "") {}
    String(std::string text) : text_(std::move(text)) {}

    String operator+(const String& other) const { return String(text_ + other.text_); }
    bool operator==(const String& other) const { return text_ == other.text_; }
    bool operator!=(const String& other) const { return text_ != other.text_; }
    CharStar c_str() const { return CharStar(text_); }
    const std::string& str() const { return text_; }
    size_t length() const { return text_.size(); }

    // Whole-string decimal integer with optional sign, within int's range.
    static bool convertToInt(const String& text, int* value);

private:
    std::string text_;
};

class ConfigSection {
public:
    explicit ConfigSection(String name) : name_(std::move(name)) {}
    const String& getName() const { return name_; }
    // The value of key; a key given twice in one section yields the later value.
    bool getEntryValue(const String& key, String& value) const;
    void addEntry(String key, String value);
    size_t numEntries() const { return entries_.size(); }
    // The entries in file order, for readers that check every key.
    const std::vector<std::pair<String, String>>& entries() const { return entries_; }

private:
    String name_;
    std::vector<std::pair<String, String>> entries_;
};

class ConfigBase {
public:
    unsigned getNumSections() const { return static_cast<unsigned>(sections_.size()); }
    ConfigSection* getSection(unsigned index);
    ConfigSection* addSection(String name);

private:
    std::vector<std::unique_ptr<ConfigSection>> sections_;
};

class InstanceConfig : public ConfigBase {
public:
    explicit InstanceConfig(String name) : name_(std::move(name)) {}
    const String& getName() const { return name_; }

private:
    String name_;
};

class AgentConfig {
public:
    // The instance of that name (the unnamed one is ""), or null.
    InstanceConfig* getInstance(const String& name);
    InstanceConfig* addInstance(String name);
    size_t numInstances() const { return instances_.size(); }

private:
    std::vector<std::unique_ptr<InstanceConfig>> instances_;
};

class ConfigParser {
public:
    // Parses a file into config. Syntax errors and unreadable files are traced
    // at error level with the file name and line; the result is then false.
    static bool parseConfigFromFile(const char* path, AgentConfig* config);
    // The same for text in memory; sourceName names it in error traces.
    static bool parseConfigFromText(const char* text, size_t length, const char* sourceName,
                                    AgentConfig* config);
};

}  // namespace QNV
