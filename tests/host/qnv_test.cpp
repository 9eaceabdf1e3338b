// Configuration library: instances, section order, repeated sections and
// keys, value syntax, errors naming file and line, bounds, and convertToInt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <string>
#include <vector>

#include "files.h"
#include "qnv.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

using QNV::AgentConfig;
using QNV::ConfigParser;
using QNV::ConfigSection;
using QNV::InstanceConfig;
using QNV::String;

// Parses text under a source name that error messages quote, "test.cfg" unless a case names
// another.
bool Parse(const std::string& text, AgentConfig* config, const char* source = "test.cfg") {
    return ConfigParser::parseConfigFromText(text.data(), text.size(), source, config);
}

// Section names in the order the instance keeps them, repeats included.
std::vector<std::string> SectionNames(InstanceConfig* instance) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < instance->getNumSections(); ++i) names.push_back(instance->getSection(i)->getName().str());
    return names;
}

// Preloads "<missing>": a lookup that finds no key leaves the value as it was, so absence shows as
// that string.
std::string Value(ConfigSection* section, const char* key) {
    String value("<missing>");
    section->getEntryValue(key, value);
    return value.str();
}

// Sections before the first "[[name]]" header belong to the instance named "". Unknown instance
// names and section indexes past the end give nullptr.
TEST(QnvParse, SectionsBeforeAnyInstanceHeaderFormTheUnnamedInstance) {
    AgentConfig config;
    ASSERT_TRUE(Parse("# agent settings\n"
                      "[qzmsconfig]\n"
                      "KX3WSHOST = server.example\n"
                      "[qzrtconfig]\n"
                      "KX3OTOTTS = 12\n"
                      "[[second]]\n"
                      "[qzmsconfig]\n"
                      "KX3WSHOST = other\n",
                      &config));
    EXPECT_EQ(config.numInstances(), 2u);
    InstanceConfig* unnamed = config.getInstance("");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(SectionNames(unnamed), (std::vector<std::string>{"qzmsconfig", "qzrtconfig"}));
    EXPECT_EQ(Value(unnamed->getSection(0), "KX3WSHOST"), "server.example");
    EXPECT_EQ(Value(unnamed->getSection(1), "KX3OTOTTS"), "12");
    InstanceConfig* second = config.getInstance("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Value(second->getSection(0), "KX3WSHOST"), "other");
    EXPECT_EQ(config.getInstance("third"), nullptr);
    EXPECT_EQ(unnamed->getSection(2), nullptr);
}

// A repeated section header opens a new section rather than merging, so three headers give three
// sections; the empty one has zero entries. Inside one section, "second" then "third" for the same
// key leaves "third".
TEST(QnvParse, RepeatedSectionsAreKeptInOrderAndTheLaterKeyWins) {
    AgentConfig config;
    ASSERT_TRUE(Parse("[qzdbconfig]\nKX3DBHOST = first\nKX3DBPORT = 1\n"
                      "[qzeuconfig]\n"
                      "[qzdbconfig]\nKX3DBHOST = second\nKX3DBHOST = third\n",
                      &config));
    InstanceConfig* instance = config.getInstance("");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(SectionNames(instance), (std::vector<std::string>{"qzdbconfig", "qzeuconfig", "qzdbconfig"}));
    EXPECT_EQ(instance->getSection(1)->numEntries(), 0u);
    EXPECT_EQ(Value(instance->getSection(0), "KX3DBHOST"), "first");
    EXPECT_EQ(Value(instance->getSection(2), "KX3DBHOST"), "third");
    // A lookup that finds nothing leaves the caller's default in place.
    EXPECT_EQ(Value(instance->getSection(2), "KX3DBPORT"), "<missing>");
}

// Meeting "[[a]]" again appends to a, giving "one" then "three". No section precedes the first
// header, so no unnamed instance exists.
TEST(QnvParse, RepeatedInstanceHeaderContinuesThatInstance) {
    AgentConfig config;
    ASSERT_TRUE(Parse("[[a]]\n[one]\n[[b]]\n[two]\n[[a]]\n[three]\n", &config));
    EXPECT_EQ(config.numInstances(), 2u);
    EXPECT_EQ(SectionNames(config.getInstance("a")), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(config.getInstance(""), nullptr);
}

struct ValueCase {
    const char* line;
    const char* key;
    const char* value;
};

// Blanks and tabs around key and value are trimmed, only the first '=' splits, and '#' after a
// value stays part of it. A value wrapped in quotes loses just the outer pair, keeping inner
// blanks and quotes. A trailing '\r' is dropped, and a lone quote mid-value is literal.
TEST(QnvParse, ValueSyntax) {
    const ValueCase cases[] = {
        {"k = v", "k", "v"},
        {"  k\t=\tv  ", "k", "v"},
        {"k=v", "k", "v"},
        {"k =", "k", ""},
        {"k = \"\"", "k", ""},
        {"k = \"  keeps blanks  \"", "k", "  keeps blanks  "},
        {"k = \"say \"hi\"\"", "k", "say \"hi\""},
        {"k = a = b", "k", "a = b"},
        {"k = value # not a comment", "k", "value # not a comment"},
        {"KX3_PASSWORD = kx3c1:6ogzap__YZlQ", "KX3_PASSWORD", "kx3c1:6ogzap__YZlQ"},
        {"k = v\r", "k", "v"},
        {"k = mid\"quote", "k", "mid\"quote"},
    };
    for (const auto& c : cases) {
        AgentConfig config;
        // Each line goes under its own section in a fresh config, so one case cannot affect
        // another.
        ASSERT_TRUE(Parse(std::string("[s]\n") + c.line + "\n", &config)) << c.line;
        EXPECT_EQ(Value(config.getInstance("")->getSection(0), c.key), c.value) << c.line;
    }
}

TEST(QnvParse, CommentsBlankLinesCrLfByteOrderMarkAndNoFinalNewline) {
    AgentConfig config;
    // Covers a UTF-8 byte order mark, '#' and ';' comments, blank and tab-only lines, CRLF endings
    // and a last line without newline; "[ s ]" is trimmed to "s".
    ASSERT_TRUE(Parse("\xEF\xBB\xBF# comment\r\n; another\r\n\r\n   \t\r\n[ s ]\r\n  # indented comment\r\nk = v", &config));
    InstanceConfig* instance = config.getInstance("");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(SectionNames(instance), (std::vector<std::string>{"s"}));
    EXPECT_EQ(Value(instance->getSection(0), "k"), "v");
}

// Empty or comment-only text succeeds yet creates no instance; an instance appears only once a
// header is seen.
TEST(QnvParse, EmptyTextHasNoInstance) {
    AgentConfig config;
    EXPECT_TRUE(Parse("", &config));
    EXPECT_TRUE(Parse("# only a comment\n", &config));
    EXPECT_EQ(config.numInstances(), 0u);
}

struct ErrorCase {
    std::string text;
    const char* message;  // what the trace says after "Error: "
};

TEST(QnvParse, SyntaxErrorsNameFileAndLineAndAddNothing) {
    const ErrorCase cases[] = {
        {"k = v\n", "bad.cfg:1: entry outside a section"},
        {"[s]\njust words\n", "bad.cfg:2: expected \"key = value\", \"[section]\" or \"[[instance]]\""},
        {"[s]\n\n[broken\n", "bad.cfg:3: section header without closing \"]\""},
        {"[[inst]\n", "bad.cfg:1: instance header without closing \"]]\""},
        {"[s] trailing\n", "bad.cfg:1: section header without closing \"]\""},
        {"[]\n", "bad.cfg:1: empty section name"},
        {"[  ]\n", "bad.cfg:1: empty section name"},
        {"[[ ]]\n", "bad.cfg:1: empty instance name"},
        {"[a]b]\n", "bad.cfg:1: bracket inside header name"},
        {"[s]\n= v\n", "bad.cfg:2: empty key"},
        {"[s]\nmy key = v\n", "bad.cfg:2: key \"my key\" holds a blank or a quote"},
        {"[s]\nk = \"open\n", "bad.cfg:2: value of \"k\" lacks its closing quote"},
        {"[s]\nk = \"\n", "bad.cfg:2: value of \"k\" lacks its closing quote"},
        {std::string("[s]\nk = a\0b\n", 12), "bad.cfg:2: NUL byte in line"},
        {"[[i]]\nk = v\n", "bad.cfg:2: entry outside a section"},
    };
    for (const auto& c : cases) {
        // Collects the trace output of this case only, so each search sees just its own messages.
        TraceCapture trace;
        AgentConfig config;
        EXPECT_FALSE(Parse(c.text, &config, "bad.cfg")) << c.text;
        EXPECT_EQ(config.numInstances(), 0u) << c.text;
        EXPECT_NE(trace.Contents().find(std::string("Error: ") + c.message + "\n"), std::string::npos)
            << "case " << c.text << "\ntrace:\n" << trace.Contents();
    }
}

// The bad text's "[t]" section is dropped entirely, while the earlier "s" survives; parsing into
// an existing config appends after what it holds.
TEST(QnvParse, FailedParseLeavesEarlierContentsAlone) {
    TraceCapture trace;
    AgentConfig config;
    ASSERT_TRUE(Parse("[s]\nk = 1\n", &config));
    EXPECT_FALSE(Parse("[t]\nk = 2\nbroken\n", &config));
    ASSERT_EQ(config.numInstances(), 1u);
    EXPECT_EQ(SectionNames(config.getInstance("")), (std::vector<std::string>{"s"}));
    // A second good file adds its sections after the first file's.
    ASSERT_TRUE(Parse("[u]\n", &config));
    EXPECT_EQ(SectionNames(config.getInstance("")), (std::vector<std::string>{"s", "u"}));
}

// The line "k = " plus 65532 'v' is 65536 bytes without its newline and is accepted; one byte more
// fails. A file of exactly 1048576 bytes passes, one more fails, and that message carries no line
// number.
TEST(QnvParse, InputBounds) {
    TraceCapture trace;
    const size_t kMaxFile = 1024 * 1024;
    const size_t kMaxLine = 64 * 1024;

    std::string atLimit = "[s]\nk = " + std::string(kMaxLine - 4, 'v') + "\n";
    AgentConfig config;
    EXPECT_TRUE(Parse(atLimit, &config));
    EXPECT_EQ(Value(config.getInstance("")->getSection(0), "k").size(), kMaxLine - 4);

    std::string longLine = "[s]\nk = " + std::string(kMaxLine - 3, 'v') + "\n";
    AgentConfig rejected;
    EXPECT_FALSE(Parse(longLine, &rejected, "long.cfg"));
    EXPECT_NE(trace.Contents().find("Error: long.cfg:2: line longer than 65536 bytes"), std::string::npos);

    std::string comments;
    while (comments.size() + 100 <= kMaxFile) comments += "#" + std::string(98, 'c') + "\n";
    comments += std::string(kMaxFile - comments.size(), '\n');
    ASSERT_EQ(comments.size(), kMaxFile);
    AgentConfig big;
    EXPECT_TRUE(Parse(comments, &big));
    EXPECT_FALSE(Parse(comments + "\n", &big, "huge.cfg"));
    EXPECT_NE(trace.Contents().find("Error: huge.cfg: larger than 1048576 bytes"), std::string::npos);
}

// Reading from a file keeps file order, including both "[qzdbconfig]" sections, and the later port
// is read from the fourth section.
TEST(QnvFile, ReadsAFile) {
    TempDir dir;
    std::string path = dir.File("host_x3.cfg");
    WriteFile(path,
                           "[qzmsconfig]\nKX3QZSEC = YES\nKX3_LOGIN = admin\n"
                           "[qzrtconfig]\n[qzdbconfig]\nKX3DBPORT = 50000\n[qzdbconfig]\nKX3DBPORT = 50001\n");
    AgentConfig config;
    ASSERT_TRUE(ConfigParser::parseConfigFromFile(path.c_str(), &config));
    InstanceConfig* instance = config.getInstance("");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(SectionNames(instance),
              (std::vector<std::string>{"qzmsconfig", "qzrtconfig", "qzdbconfig", "qzdbconfig"}));
    EXPECT_EQ(Value(instance->getSection(0), "KX3QZSEC"), "YES");
    EXPECT_EQ(Value(instance->getSection(3), "KX3DBPORT"), "50001");
}

// The error names the path as passed, with the line of the unclosed header.
TEST(QnvFile, SyntaxErrorInAFileNamesThePathAndLine) {
    TraceCapture trace;
    TempDir dir;
    std::string path = dir.File("broken_x3.cfg");
    WriteFile(path, "[qzmsconfig]\nKX3_LOGIN = admin\n\n[qzrtconfig\n");
    AgentConfig config;
    EXPECT_FALSE(ConfigParser::parseConfigFromFile(path.c_str(), &config));
    EXPECT_EQ(config.numInstances(), 0u);
    EXPECT_NE(trace.Contents().find("Error: " + path + ":4: section header without closing \"]\""), std::string::npos)
        << trace.Contents();
}

// An open failure quotes the system's reason text. A directory is refused as not a regular file. A
// null or empty path, or a null config, returns false, and config stays empty throughout.
TEST(QnvFile, MissingOrUnreadableFileIsTracedWithTheSystemsReason) {
    TraceCapture trace;
    TempDir dir;
    std::string missing = dir.File("absent.cfg");
    AgentConfig config;
    EXPECT_FALSE(ConfigParser::parseConfigFromFile(missing.c_str(), &config));
    EXPECT_NE(trace.Contents().find("Error: " + missing + ": cannot open: No such file or directory"), std::string::npos)
        << trace.Contents();

    EXPECT_FALSE(ConfigParser::parseConfigFromFile(dir.Path().c_str(), &config));
    EXPECT_NE(trace.Contents().find("Error: " + dir.Path() + ": cannot open: not a regular file"), std::string::npos)
        << trace.Contents();

    EXPECT_FALSE(ConfigParser::parseConfigFromFile(nullptr, &config));
    EXPECT_FALSE(ConfigParser::parseConfigFromFile("", &config));
    EXPECT_FALSE(ConfigParser::parseConfigFromFile(missing.c_str(), nullptr));
    EXPECT_EQ(config.numInstances(), 0u);
}

// A configuration that is a device or a pipe is refused before it is read:
// reading one could block the start-up for ever or never end.
#ifndef _WIN32
TEST(QnvFile, OnlyARegularFileIsRead) {
    TempDir dir;
    const std::string fifo = dir.File("pipe.cfg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer that offers a good configuration and then goes away, so that
    // a reader of the pipe would get it rather than wait for ever.
    std::thread writer([&fifo] {
        int fd = open(fifo.c_str(), O_RDWR);
        if (fd < 0) return;
        const char text[] = "[qzmsconfig]\nKX3WSHOST = piped\n";
        (void)!write(fd, text, sizeof text - 1);
        // Holds the pipe open for 0.3 s so a reader would find data, then closes it so the thread
        // ends and the join below returns whatever the parser did.
        usleep(300000);
        close(fd);
    });
    // "/dev/null" is a character device and the fifo a pipe; both must be refused with the same
    // message and no instance.
    for (const std::string& path : {std::string("/dev/null"), fifo}) {
        SCOPED_TRACE(path);
        TraceCapture trace;
        AgentConfig config;
        EXPECT_FALSE(ConfigParser::parseConfigFromFile(path.c_str(), &config));
        EXPECT_NE(trace.Contents().find("Error: " + path + ": cannot open: not a regular file"), std::string::npos)
            << trace.Contents();
        EXPECT_EQ(config.numInstances(), 0u);
    }
    writer.join();
}
#endif

// Four header bytes plus 1048576 newlines exceed the limit, so the file is refused by its size.
TEST(QnvFile, FileLargerThanTheLimitIsRefused) {
    TraceCapture trace;
    TempDir dir;
    std::string path = dir.File("large.cfg");
    WriteFile(path, "[s]\n" + std::string(1024 * 1024, '\n'));
    AgentConfig config;
    EXPECT_FALSE(ConfigParser::parseConfigFromFile(path.c_str(), &config));
    EXPECT_NE(trace.Contents().find("Error: " + path + ": larger than 1048576 bytes"), std::string::npos);
}

struct IntCase {
    const char* text;
    bool ok;
    int value;
};

// Accepts an optional single sign followed by digits, any number of leading zeros, and values from
// INT_MIN to INT_MAX. Blanks, hex, exponents, decimals, a double sign or trailing letters fail. On
// failure the output keeps its sentinel 12345.
TEST(QnvString, ConvertToIntAcceptsOnlyAWholeDecimalNumberInRange) {
    const IntCase cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"+7", true, 7},
        {"007", true, 7},
        {"-0", true, 0},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"000000000000000000002147483647", true, INT_MAX},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999999", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {"1e3", false, 0},
        {"1.0", false, 0},
        {"12a", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
        {"eight", false, 0},
    };
    for (const auto& c : cases) {
        int value = 12345;
        EXPECT_EQ(String::convertToInt(c.text, &value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
    // A null output pointer fails, and so does a String holding a NUL after the digit, even with a
    // valid pointer: the whole String length counts, not just the text up to the first NUL.
    EXPECT_FALSE(String::convertToInt(String("1"), nullptr));
    EXPECT_FALSE(String::convertToInt(String(std::string("1\0", 2)), nullptr));
    int value = 0;
    EXPECT_FALSE(String::convertToInt(String(std::string("1\0", 2)), &value));
}

// "+" concatenates, "==" and "!=" compare contents, and c_str gives terminated text; a String made
// from a null pointer reads as empty.
TEST(QnvString, OperatorsAndCStr) {
    String a("abc");
    String b = a + String("def");
    EXPECT_TRUE(b == String("abcdef"));
    EXPECT_TRUE(b != a);
    EXPECT_STREQ(b.c_str(), "abcdef");
    EXPECT_STREQ(String(static_cast<const char*>(nullptr)).c_str(), "");
}

}  // namespace
