// libFuzzer target for the configuration parser. Besides looking for crashes
// and undefined behaviour it checks that every value convertToInt accepts is
// exactly a decimal number that strtoll reads the same way.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "qnv.h"

namespace {

void CheckConversion(const QNV::String& text) {
    int value = 0;
    if (!QNV::String::convertToInt(text, &value)) return;
    const std::string& s = text.str();
    errno = 0;
    char* end = nullptr;
    long long expected = std::strtoll(s.c_str(), &end, 10);
    bool plainDecimal = !s.empty() && (s[0] == '+' || s[0] == '-' || (s[0] >= '0' && s[0] <= '9'));
    if (!plainDecimal || errno != 0 || end != s.c_str() + s.size() || expected != value) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QNV::AgentConfig config;
    if (!QNV::ConfigParser::parseConfigFromText(reinterpret_cast<const char*>(data), size, "fuzz.cfg", &config))
        return 0;
    QNV::InstanceConfig* instance = config.getInstance("");
    if (!instance) return 0;
    for (unsigned i = 0; i < instance->getNumSections(); ++i) {
        QNV::ConfigSection* section = instance->getSection(i);
        if (!section) std::abort();
        for (const char* key : {"k", "KX3OTOTTS", "KX3_PASSWORD", ""}) {
            QNV::String value;
            if (section->getEntryValue(key, value)) CheckConversion(value);
        }
        CheckConversion(section->getName());
    }
    if (instance->getSection(instance->getNumSections()) != nullptr) std::abort();
    return 0;
}
