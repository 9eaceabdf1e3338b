// The framework's command-line options, read in-process.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hoa_options.h"

namespace {

// One row of the table-driven test: the words after the program name, the HTTP address handed to
// the parser beside them, whether parsing must succeed, the noConsole value expected on success,
// and a piece of text the error must contain on failure.
struct OptionCase {
    const char* name;
    std::vector<std::string> arguments;  // after the program's name
    // This is passed to ParseOptions as its own argument, not as a command-line word. With
    // --no-console, both null and empty make parsing fail with an error naming KX3_HTTP_LISTEN.
    const char* httpListen;
    bool accepted;
    bool noConsole;
    const char* errorNames;  // a text the error must hold
};

// Builds argc and argv the way a C main receives them: the program name first, then the case's
// words, then a null terminator. argc counts the words but not the terminator, so the "none" case
// passes argc 1.
bool Parse(const OptionCase& c, hoa::Options* options, std::string* error) {
    std::vector<std::string> words = {"kx3agent"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> argv;
    // &word[0] gives a writable char* into each string. words is not resized after this point, so
    // the pointers stay valid until ParseOptions returns.
    for (auto& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    return hoa::ParseOptions(static_cast<int>(words.size()), argv.data(), c.httpListen, options, error);
}

TEST(FrameworkOptions, ReadsTheCommandLine) {
    const OptionCase cases[] = {
        {"none", {}, nullptr, true, false, ""},
        {"empty argument of the service thread", {""}, nullptr, true, false, ""},
        {"no console with an HTTP address", {"--no-console"}, "127.0.0.1:9494", true, true, ""},
        {"no console twice", {"--no-console", "--no-console"}, "127.0.0.1:9494", true, true, ""},
        {"no console without an HTTP address", {"--no-console"}, nullptr, false, false, "KX3_HTTP_LISTEN"},
        {"no console with an empty HTTP address", {"--no-console"}, "", false, false, "KX3_HTTP_LISTEN"},
        {"unknown long option", {"--bogus"}, nullptr, false, false, "unknown option \"--bogus\""},
        {"option with a value it does not take", {"--no-console=yes"}, "127.0.0.1:1", false, false,
         "\"--no-console=yes\""},
        {"short option", {"-n"}, nullptr, false, false, "\"-n\""},
        {"word that is no option", {"bogus"}, nullptr, false, false, "\"bogus\""},
        {"unknown after a known one", {"--no-console", "--daemon"}, "127.0.0.1:1", false, false, "\"--daemon\""},
        {"case matters", {"--NO-CONSOLE"}, "127.0.0.1:1", false, false, "\"--NO-CONSOLE\""},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        hoa::Options options;
        options.noConsole = !c.noConsole;  // must be overwritten on success, kept on failure
        // On failure, options must be left exactly as it was, so the check compares against this
        // saved value rather than a constant.
        const bool before = options.noConsole;
        std::string error;
        EXPECT_EQ(c.accepted, Parse(c, &options, &error)) << error;
        if (c.accepted) {
            EXPECT_EQ(c.noConsole, options.noConsole);
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_EQ(before, options.noConsole);
            // For accepted cases errorNames is empty, and it is never looked up there.
            EXPECT_NE(std::string::npos, error.find(c.errorNames)) << error;
            // Every error message must fit on one line, whatever input caused it.
            EXPECT_EQ(std::string::npos, error.find('\n')) << "one line: " << error;
        }
    }
}

}  // namespace
