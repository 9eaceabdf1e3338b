// Trace facility: level configuration, per-unit rules, sync after a change,
// record format, rotation, concurrent writers and silence on the console.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bss1.h"
#include "files.h"
#include "ras1.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {


// Reads the active default and unit rules back as text through a 512-byte buffer, copying them
// into a std::string before the buffer leaves scope.
std::string Configuration() {
    char buffer[512];
    return ras1::CurrentConfiguration(buffer, sizeof buffer);
}

// One record: "YYYY-MM-DD HH:MM:SS.mmm [thread] unit function: text".
const std::regex kRecord(R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}) \[(\d+)\] (\S+) (\S+): (.*)$)");

// One accepted configuration text, paired with the canonical text that CurrentConfiguration gives
// back after it is applied.
struct ValidSpec {
    const char* configText;
    const char* configuration;
};

// The canonical form puts the default first as two hex digits, then each unit=levels rule in
// order. Level names ignore case, join with '+' and may have blanks around them. "ERROR+Flow" is
// 0x80|0x40 = 0xc0, and "detail+row" is 0x10|0x01 = 0x11. A "*=" rule replaces the default and
// drops earlier unit rules, so "kx3main=all,*=detail" ends as "0x10". Empty text gives the 0x80
// default.
TEST(Ras1Configure, AcceptsLevelNamesNumbersAndUnitRules) {
    const ValidSpec cases[] = {
        {"error", "0x80"},
        {"ERROR+Flow", "0xc0"},
        {"all", "0xd1"},
        {"none", "0x00"},
        {"0x90", "0x90"},
        {"detail+row", "0x11"},
        {"error + flow, qnv = detail + row", "0xc0,qnv=0x11"},
        {"error,kx3main=all", "0x80,kx3main=0xd1"},
        {" detail , kx3* = flow ", "0x10,kx3*=0x40"},
        {"kx3main=all,*=detail", "0x10"},
        {"", "0x80"},
    };
    TraceCapture trace;
    for (const auto& c : cases) {
        // The non-null sentinel lets a failing case print whatever Configure left in error; the
        // error is not checked on success.
        const char* error = "untouched";
        EXPECT_TRUE(ras1::Configure(c.configText, &error)) << c.configText << ": " << error;
        EXPECT_EQ(Configuration(), c.configuration) << c.configText;
    }
}

struct InvalidSpec {
    const char* configText;
    const char* error;
};

// Each rejected text must leave the earlier configuration whole. This holds even when valid rules
// come before the bad one, as in "flow,kx3main=all,=all", so nothing is applied up to the error.
// "0x100" is above one byte, and "kx3main=" counts as an unknown level, not an empty one.
TEST(Ras1Configure, RejectsBadSyntaxAndKeepsTheOldConfiguration) {
    const InvalidSpec cases[] = {
        {"eror", "unknown trace level"},
        {"error+", "unknown trace level"},
        {"0x100", "unknown trace level"},
        {"-1", "unknown trace level"},
        {"0x", "unknown trace level"},
        {"kx3main=", "unknown trace level"},
        {"kx3main=bogus", "unknown trace level"},
        {"=all", "empty unit name"},
        {"flow,kx3main=all,=all", "empty unit name"},
    };
    TraceCapture trace;
    for (const auto& c : cases) {
        // Installing "flow,qnv=detail" (0x40,qnv=0x10) again each round means every case is
        // checked against the same starting state.
        ASSERT_TRUE(ras1::Configure("flow,qnv=detail"));
        const char* error = nullptr;
        EXPECT_FALSE(ras1::Configure(c.configText, &error)) << c.configText;
        EXPECT_STREQ(error, c.error) << c.configText;
        EXPECT_EQ(Configuration(), "0x40,qnv=0x10") << c.configText;
    }
}

// Per-unit setting shares Configure's checks and error texts.
TEST(Ras1Configure, SetUnitLevelsValidatesItsArguments) {
    TraceCapture trace;
    const char* error = nullptr;
    EXPECT_FALSE(ras1::SetUnitLevels("", "all", &error));
    EXPECT_STREQ(error, "empty unit name");
    EXPECT_FALSE(ras1::SetUnitLevels("kx3main", "loud", &error));
    EXPECT_STREQ(error, "unknown trace level");
    // A null level text is refused as well; its error text is not checked here.
    EXPECT_FALSE(ras1::SetUnitLevels("kx3main", nullptr, &error));
    EXPECT_EQ(Configuration(), "0x80");
    EXPECT_TRUE(ras1::SetUnitLevels("kx3main", "detail"));
    // "*" sets the default and removes the kx3main rule set just before, which is why only "0x40"
    // remains.
    EXPECT_TRUE(ras1::SetUnitLevels("*", "flow"));
    EXPECT_EQ(Configuration(), "0x40");
    // A null buffer yields nullptr instead of being written to.
    EXPECT_EQ(ras1::CurrentConfiguration(nullptr, 16), nullptr);
}

// A unit holding ',', '=' or blanks at an end would be split or trimmed when the configuration
// text is parsed back. Such a unit would then name a different rule, so both IsUnitName and
// SetUnitLevels refuse it.
TEST(Ras1Configure, SetUnitLevelsRefusesUnitsTheConfigurationTextCannotCarry) {
    TraceCapture trace;
    ASSERT_TRUE(ras1::SetUnitLevels("kx3*", "flow"));
    // For example, "kx3main=all" as a unit name would read back as the unit kx3main with level
    // all.
    for (const char* unit : {"kx3main=all", "a,b", " kx3main", "kx3main\t", ","}) {
        const char* error = nullptr;
        EXPECT_FALSE(ras1::IsUnitName(unit)) << unit;
        EXPECT_FALSE(ras1::SetUnitLevels(unit, "all", &error)) << unit;
        EXPECT_STREQ(error, "unit name holds ',', '=' or blanks at an end") << unit;
    }
    EXPECT_TRUE(ras1::IsUnitName("kx3*"));
    // What is set reads back through Configure as itself.
    const std::string text = Configuration();
    // The kx3* rule written by SetUnitLevels sits after the untouched 0x80 default.
    EXPECT_EQ(text, "0x80,kx3*=0x40");
    ASSERT_TRUE(ras1::Configure(text.c_str()));
    EXPECT_EQ(Configuration(), text);
}

// Setting a unit again removes its old rule and appends the new one at the end. This is why
// kx3main follows qnv in the text, which matters because a later rule wins.
TEST(Ras1Configure, ChangingAUnitAgainReplacesItsRule) {
    TraceCapture trace;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(ras1::SetUnitLevels("kx3main", i % 2 ? "all" : "flow"));
    ASSERT_TRUE(ras1::SetUnitLevels("qnv", "detail"));
    ASSERT_TRUE(ras1::SetUnitLevels("kx3main", "none"));
    EXPECT_EQ(Configuration(), "0x80,qnv=0x10,kx3main=0x00");
    // "none" gives 0, so even error records are off for this unit.
    RAS1_EPB epb("kx3main", "f");
    EXPECT_EQ(RAS1_Sync(epb), 0u);
}

// Runs in a process of its own (a fresh trace state), which reports through
// its exit status: a KX3_TRACE that cannot be parsed is named in the trace and
// the default levels apply.
TEST(Ras1Environment, UnusableKx3TraceIsReportedInTheTrace) {
    // Under the threadsafe style the child runs the test binary anew, so its trace state starts
    // unconfigured.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = "ras1_environment_test.log";
    // Removing the file first means a leftover from an earlier run cannot satisfy the search in
    // the child.
    std::remove(file.c_str());
    // The variables are set before the child's first trace call. A KX3_TRACE with a bad level
    // yields the default error level plus one report line in the trace file.
    EXPECT_EXIT(
        {
            setenv("KX3_TRACE", "error,kx3main=loud", 1);
            setenv("KX3_TRACE_FILE", file.c_str(), 1);
            RAS1_EPB epb("kx3main", "f");
            bool defaults = RAS1_Sync(epb) == RAS1_LEVEL_ERROR;
            std::string text = ReadFile(file);
            bool reported =
                text.find("ras1 configure: Error: KX3_TRACE \"error,kx3main=loud\": unknown trace level; "
                          "using the default levels\n") != std::string::npos;
            std::exit(defaults && reported ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The file sits in the current directory, so it is removed after the check.
    std::remove(file.c_str());
}

// A unit name and the levels its point must sync to under the rules of the test.
struct UnitCase {
    const char* unit;
    unsigned levels;
};

// Under "error,kx3*=flow,kx3main=detail", rules are tried in text order and the last match wins.
// "kx3*" matches any name starting with kx3, including kx3 itself, while an exact rule matches
// only the whole name.
TEST(Ras1Units, ExactRulesPrefixRulesAndTheLaterRuleWins) {
    TraceCapture trace;
    ASSERT_TRUE(ras1::Configure("error,kx3*=flow,kx3main=detail"));
    const UnitCase cases[] = {
        {"kx3main", RAS1_LEVEL_DETAIL},  // exact rule after the prefix rule
        {"kx3sjni", RAS1_LEVEL_FLOW},    // prefix rule
        {"kx3", RAS1_LEVEL_FLOW},        // the prefix alone matches too
        {"kx", RAS1_LEVEL_ERROR},        // shorter than the prefix: default
        {"qnv", RAS1_LEVEL_ERROR},       // no rule: default
        {"kx3mainx", RAS1_LEVEL_FLOW},   // exact rules do not match longer names
    };
    for (const auto& c : cases) {
        RAS1_EPB epb(c.unit, "f");
        EXPECT_EQ(RAS1_Sync(epb), c.levels) << c.unit;
    }

    // Order matters: a prefix rule after an exact one overrides it.
    ASSERT_TRUE(ras1::Configure("kx3main=detail,kx3*=flow"));
    RAS1_EPB main("kx3main", "f");
    EXPECT_EQ(RAS1_Sync(main), static_cast<unsigned>(RAS1_LEVEL_FLOW));
}

TEST(Ras1Sync, SeesAChangeMadeAfterThePointWasSynced) {
    TraceCapture trace;
    // The static point keeps its synced state across calls, so each later sync must notice a
    // configuration that changed since the last one.
    static RAS1_EPB epb("kx3sync", "changing");
    ASSERT_TRUE(ras1::Configure("error"));
    EXPECT_EQ(RAS1_Sync(epb), static_cast<unsigned>(RAS1_LEVEL_ERROR));
    // A second sync with nothing changed must give the same levels.
    EXPECT_EQ(RAS1_Sync(epb), static_cast<unsigned>(RAS1_LEVEL_ERROR));

    ASSERT_TRUE(ras1::Configure("error,kx3sync=all"));
    // 0xd1 is the "all" mask from the accepted cases above.
    EXPECT_EQ(RAS1_Sync(epb), 0xd1u);

    ASSERT_TRUE(ras1::SetUnitLevels("kx3sync", "none"));
    EXPECT_EQ(RAS1_Sync(epb), 0u);

    // A change on another thread is seen here too.
    std::thread([] { ras1::SetUnitLevels("kx3sync", "row"); }).join();
    EXPECT_EQ(RAS1_Sync(epb), static_cast<unsigned>(RAS1_LEVEL_ROW));
}

TEST(Ras1Records, OneLinePerRecordWithTimeThreadUnitFunctionAndText) {
    // With "all" active, every record and event below is written.
    TraceCapture trace("all");
    RAS1_EPB epb("kx3fmt", "writer");
    RAS1_Printf(epb, __LINE__, "Using JavaHome: \"%s\".\n", "/opt/java");
    // Inner line breaks become blanks and trailing ones are dropped. "\n" gives one space, "\r\n"
    // gives two, and "\n\n" at the end vanishes, giving "first second  third".
    RAS1_Printf(epb, __LINE__, "first\nsecond\r\nthird\n\n");
    RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);
    // The exit value is written as 0x-prefixed hex after "Exit: ".
    RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, 0x21060007);
    RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT);

    std::vector<std::string> lines = Lines(trace.Contents());
    const char* texts[] = {"Using JavaHome: \"/opt/java\".", "first second  third", "Entry", "Exit: 0x21060007",
                           "Exit"};
    // Five records must give exactly five lines, so no text spilled onto a line of its own.
    ASSERT_EQ(lines.size(), 5u) << trace.Contents();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, kRecord)) << lines[i];
        // The thread field is the writing thread's BSS1_ThreadID, written in decimal.
        EXPECT_EQ(m[2].str(), std::to_string(BSS1_ThreadID()));
        EXPECT_EQ(m[3].str(), "kx3fmt");
        EXPECT_EQ(m[4].str(), "writer");
        EXPECT_EQ(m[5].str(), texts[i]);
    }
}

// A 10,000-character text must come out in one line, neither cut nor split.
TEST(Ras1Records, LongRecordIsWrittenWhole) {
    TraceCapture trace("all");
    RAS1_EPB epb("kx3fmt", "long");
    std::string text(10000, 'x');
    RAS1_Printf(epb, __LINE__, "<%s>", text.c_str());
    std::vector<std::string> lines = Lines(trace.Contents());
    ASSERT_EQ(lines.size(), 1u);
    const std::string body = "<" + text + ">";
    ASSERT_GT(lines[0].size(), body.size());
    // The body is the tail of the line, and everything before it is the record's frame.
    const size_t bodyStart = lines[0].size() - body.size();
    EXPECT_EQ(lines[0].substr(bodyStart), body);
    // The record's frame, matched without the long text: std::regex recurses
    // per character and would exhaust the stack on 10,000 of them.
    const std::string frame = lines[0].substr(0, bodyStart) + "<x>";
    std::smatch m;
    ASSERT_TRUE(std::regex_match(frame, m, kRecord)) << frame;
    EXPECT_EQ(m[5].str(), "<x>");
}

// The file rotates to ".1" once it reaches 1000 bytes, and every record lands in one of the two
// files in order.
TEST(Ras1Rotation, FileRotatesToDotOneAtTheSizeLimitAndNoRecordIsLost) {
    TempDir dir;
    std::string file = dir.File("rotating.log");
    const size_t limit = 1000;
    ras1::SetFile(file.c_str(), limit);
    RAS1_EPB epb("kx3rot", "fill");
    int written = 0;
    // Writing stops at the first rotation; the 1000-record cap turns a rotation that never happens
    // into a failure instead of an endless loop.
    while (!Exists(file + ".1")) {
        ASSERT_LT(written, 1000) << "no rotation after " << written << " records";
        RAS1_Printf(epb, __LINE__, "record %d", written++);
    }
    // One more record after the rotation goes to the fresh file, so both files are checked with
    // content.
    RAS1_Printf(epb, __LINE__, "record %d", written++);
    // Going back to the default closes this file before it is read.
    ras1::SetFile(nullptr, 0);

    std::string rotated = ReadFile(file + ".1");
    std::string current = ReadFile(file);
    // The rotated file is at least the limit, so rotation waits until the file has reached it
    // rather than acting before a record would cross it.
    EXPECT_GE(rotated.size(), limit);
    EXPECT_LT(current.size(), limit);
    std::vector<std::string> lines = Lines(rotated);
    for (const auto& line : Lines(current)) lines.push_back(line);
    // Rotated lines followed by current ones must number every record once and keep their order.
    ASSERT_EQ(lines.size(), static_cast<size_t>(written));
    for (int i = 0; i < written; ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, kRecord)) << lines[i];
        EXPECT_EQ(m[5].str(), "record " + std::to_string(i));
    }
}

// Each bad KX3_TRACE_MAX_KB value (negative, zero, not a number, with a suffix, with a leading
// blank, or too large) is refused. The refusal is reported inside the trace, and the 10240 KiB
// default applies, which three short records never fill.
TEST(Ras1Rotation, UnusableMaxKbIsRefusedWithARecordAndTheDefaultKept) {
    const char* const bad[] = {"-1", "0", "abc", "12k", " 5", "100000000000000000000000",
                               "18014398509481984",  // its KiB overflow a 64-bit size
                               "4194305"};
    // Each value gets its own directory, so one case's file cannot answer for another's.
    for (const char* value : bad) {
        TempDir dir;
        const std::string file = dir.File("trace.log");
        {
            ScopedEnv name("KX3_TRACE_FILE", file.c_str());
            ScopedEnv size("KX3_TRACE_MAX_KB", value);
            ras1::SetFile(nullptr, 0);  // chosen again from the environment
            RAS1_EPB epb("kx3rot", "few");
            for (int i = 0; i < 3; ++i) RAS1_Printf(epb, __LINE__, "record %d", i);
            ras1::SetFile(nullptr, 0);
        }
        // No ".1" file shows that the default limit applied rather than some small size read from
        // the bad value.
        EXPECT_FALSE(Exists(file + ".1")) << value << ": rotated";
        std::string text = ReadFile(file);
        // The message names the accepted range, from 1 to 4194304 KiB, so "4194305" is one too
        // many.
        EXPECT_NE(std::string::npos, text.find(std::string("ras1 configure: Error: KX3_TRACE_MAX_KB \"") + value +
                                               "\" is not a number from 1 to 4194304; using 10240.\n"))
            << value << ":\n" << text;
        // Records still follow the report, so a bad size does not stop the trace.
        EXPECT_NE(std::string::npos, text.find("kx3rot few: record 2\n")) << value;
    }
    ras1::SetFile(nullptr, 0);
}

// KX3_TRACE_MAX_KB=1 means a 1024-byte limit.
TEST(Ras1Rotation, MaxKbFromTheEnvironmentSetsTheRotationSize) {
    TempDir dir;
    const std::string file = dir.File("trace.log");
    {
        ScopedEnv name("KX3_TRACE_FILE", file.c_str());
        ScopedEnv size("KX3_TRACE_MAX_KB", "1");
        ras1::SetFile(nullptr, 0);
        RAS1_EPB epb("kx3rot", "fill");
        // Forty records of roughly forty bytes plus the frame pass 1024 bytes well before the loop
        // ends; it stops at the first rotation.
        for (int i = 0; i < 40 && !Exists(file + ".1"); ++i)
            RAS1_Printf(epb, __LINE__, "record %d of forty bytes or so", i);
        ras1::SetFile(nullptr, 0);
    }
    ASSERT_TRUE(Exists(file + ".1"));
    EXPECT_GE(ReadFile(file + ".1").size(), 1024u);
    // The rotated file exceeds 1024 by less than 200 bytes, so rotation follows the record that
    // reached the limit.
    EXPECT_LT(ReadFile(file + ".1").size(), 1024u + 200u);
    // A valid size writes no error report.
    EXPECT_EQ(std::string::npos, ReadFile(file + ".1").find("Error:"));
}

// Hands out one static build record, so every call gets the same address, and also stores that
// address through record when it is non-null.
RAS1_BuildInfo* TestBuild(RAS1_BuildInfo** record) {
    static const char* const info[] = {"2026-01-02", "03:04:05", "testbuild"};
    static RAS1_BuildInfo build = {3, 0, info, nullptr};
    if (record) *record = &build;
    return &build;
}

// Each file opened, both the first and the fresh one after rotation, starts with a build and
// version line taken from a point that named a build.
TEST(Ras1Open, EveryOpenedFileBeginsWithTheBuildAndVersion) {
    // A fresh child process, so no earlier test has opened a file or synced the naming point.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string file = dir.File("opened.log");
    EXPECT_EXIT(
        {
            // The point naming the build only syncs; the records come from others.
            static RAS1_EPB named("kx3main", "main", TestBuild);
            RAS1_Sync(named);
            ras1::SetFile(file.c_str(), 1024);
            RAS1_EPB other("qnv", "parse");
            int written = 0;
            while (!Exists(file + ".1") && written < 1000)
                RAS1_Printf(other, __LINE__, "record %d", written++);
            RAS1_Printf(other, __LINE__, "after rotation");
            const std::string expected = "ras1 open: build 2026-01-02 03:04:05 testbuild; version " KX3_PROJECT_VERSION;
            bool ok = true;
            for (const std::string& name : {file + ".1", file}) {
                // The rotated file is checked first, then the fresh file under the name.
                std::vector<std::string> lines = Lines(ReadFile(name));
                // The build line must be the very first line of each file.
                ok = ok && !lines.empty() && lines[0].find(expected) != std::string::npos;
                int builds = 0;
                // Exactly one build line per file: rotation neither repeats it nor loses it.
                for (const std::string& line : lines) builds += line.find(" ras1 open: build ") != std::string::npos;
                ok = ok && builds == 1;
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The name "stderr" selects standard error instead of creating a file called stderr. A file that
// cannot be opened is reported once, and every record then goes to standard error.
TEST(Ras1Open, StandardErrorOnRequestAndWhenTheFileCannotBeOpened) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    EXPECT_EXIT(
        {
            ras1::SetFile("stderr", 0);
            RAS1_EPB epb("kx3err", "asked");
            RAS1_Printf(epb, __LINE__, "to standard error");
            std::exit(Exists("stderr") ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "kx3err asked: to standard error\n");
    // A path below directories that do not exist, so opening the file fails.
    const std::string missing = dir.File("no/such/dir/trace.log");
    EXPECT_EXIT(
        {
            ras1::SetFile(missing.c_str(), 0);
            RAS1_EPB epb("kx3err", "fallback");
            RAS1_Printf(epb, __LINE__, "first");
            RAS1_Printf(epb, __LINE__, "second");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0),
        "ras1 open: Error: cannot open trace file \"[^\"]*/no/such/dir/trace.log\": No such file or directory; "
        "the trace goes to standard error.\n[^\n]* kx3err fallback: first\n[^\n]* kx3err fallback: second\n");
}

// Log rotation without copying: the file is moved away and a reopening is
// asked for; the records before it stay in the moved file, the later ones go
// to a fresh file under the name, which begins by saying so. The reopening
// happens at once (ReopenIfRequested) or with the next record.
TEST(Ras1Reopen, AfterTheFileWasMovedAwayLaterRecordsGoToAFreshFile) {
    // Both ways of reopening must split the records the same way between the moved file and the
    // fresh one.
    for (bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "reopened at once" : "reopened by the next record");
        TempDir dir;
        std::string file = dir.File("moved.log");
        ras1::SetFile(file.c_str(), 0);
        RAS1_EPB epb("kx3reo", "write");
        RAS1_Printf(epb, __LINE__, "before");
        // Renaming leaves the open descriptor on the moved file, so the next record still lands in
        // ".old".
        ASSERT_EQ(0, std::rename(file.c_str(), (file + ".old").c_str()));
        RAS1_Printf(epb, __LINE__, "moved, not yet reopened");
        // A move alone asks for nothing; only RequestReopen does.
        EXPECT_FALSE(ras1::ReopenIfRequested()) << "nothing was asked for";
        ras1::RequestReopen();
        if (atOnce) {
            EXPECT_TRUE(ras1::ReopenIfRequested());
            EXPECT_TRUE(Exists(file)) << "the fresh file is made at once";
            // The request is used up by the reopening, so a second call has nothing to do.
            EXPECT_FALSE(ras1::ReopenIfRequested()) << "one request, one reopening";
        }
        // In the round without ReopenIfRequested, this record performs the pending reopen before
        // it is written.
        RAS1_Printf(epb, __LINE__, "after");
        ras1::SetFile(nullptr, 0);

        std::vector<std::string> old = Lines(ReadFile(file + ".old"));
        std::vector<std::string> fresh = Lines(ReadFile(file));
        ASSERT_EQ(2u, old.size());
        EXPECT_NE(std::string::npos, old[0].find(": before"));
        EXPECT_NE(std::string::npos, old[1].find(": moved, not yet reopened"));
        ASSERT_EQ(2u, fresh.size());
        // The fresh file starts with the reopen notice, then the record that followed the request.
        EXPECT_NE(std::string::npos, fresh[0].find(" ras1 Reopen: Trace file reopened."));
        EXPECT_NE(std::string::npos, fresh[1].find(": after"));
    }
}

// Eight threads each write 300 records carrying a 100-letter filler of their own letter. Each line
// must match the frame whole, each thread's records must stay in order, and eight distinct thread
// ids must appear.
TEST(Ras1Concurrency, ConcurrentWritersProduceWholeLines) {
    TraceCapture trace("all");
    const int kThreads = 8;
    const int kRecords = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // One static point shared by all threads, so its first syncs race with each other.
            static RAS1_EPB epb("kx3conc", "writer");
            for (int i = 0; i < kRecords; ++i) {
                // Each record is guarded by a sync, as trace points are used, so a sync racing
                // with a write is exercised too.
                if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
                    RAS1_Printf(epb, __LINE__, "thread %d record %d %s", t, i, std::string(100, 'a' + t).c_str());
            }
        });
    }
    for (auto& thread : threads) thread.join();

    // Counts lines per thread field; eight keys show that each writer was told apart.
    std::map<std::string, int> perThreadId;
    std::map<int, int> nextRecord;
    std::vector<std::string> lines = Lines(trace.Contents());
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kRecords));
    const std::regex body(R"(thread (\d+) record (\d+) ([a-z]+))");
    for (const auto& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, kRecord)) << line;
        std::string text = m[5].str();
        std::smatch b;
        ASSERT_TRUE(std::regex_match(text, b, body)) << line;
        int t = std::stoi(b[1].str());
        // nextRecord starts at 0 for each thread, so the numbers must run 0, 1, 2 and onward
        // without a gap.
        EXPECT_EQ(std::stoi(b[2].str()), nextRecord[t]++) << "records of one thread out of order";
        // A filler of the wrong letter or length would mean two records had mixed within one line.
        EXPECT_EQ(b[3].str(), std::string(100, static_cast<char>('a' + t)));
        ++perThreadId[m[2].str()];
    }
    EXPECT_EQ(perThreadId.size(), static_cast<size_t>(kThreads));
}

// Points descriptor fd at a file for as long as it lives.
class Redirect {
public:
    // Keeps a duplicate of fd for restoring, opens the file truncated, moves it onto fd and closes
    // the extra descriptor.
    Redirect(int fd, const std::string& file) : fd_(fd), saved_(dup(fd)) {
        int target = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(target, fd_);
        close(target);
    }
    // Puts the saved descriptor back onto fd and releases the copy.
    ~Redirect() {
        dup2(saved_, fd_);
        close(saved_);
    }

private:
    int fd_;
    int saved_;
};

// With stdout and stderr sent to files, the trace must write nothing to stdout. It may write to
// stderr only after a trace file failed to open; a rejected Configure call reports through its
// error argument only.
TEST(Ras1Console, NothingIsWrittenToStdoutAndStderrOnlyWhenTheFileCannotBeOpened) {
    TempDir dir;
    std::string out = dir.File("stdout");
    std::string err = dir.File("stderr");
    std::string errWhileWritable;
    {
        Redirect toOut(STDOUT_FILENO, out);
        Redirect toErr(STDERR_FILENO, err);
        ASSERT_TRUE(ras1::Configure("all"));
        RAS1_EPB epb("kx3quiet", "f");
        // A file that can be written, then one that cannot (a directory).
        ras1::SetFile(dir.File("trace.log").c_str(), 200);
        for (int i = 0; i < 20; ++i) RAS1_Printf(epb, __LINE__, "record %d", i);
        const char* error = nullptr;
        EXPECT_FALSE(ras1::Configure("nonsense", &error));
        // This snapshot is taken before the unwritable file is set, so it must be empty.
        errWhileWritable = ReadFile(err);
        // A directory cannot be opened as the trace file, so the fallback to standard error begins
        // here.
        ras1::SetFile(dir.Path().c_str(), 200);
        for (int i = 0; i < 5; ++i) RAS1_Printf(epb, __LINE__, "lost %d", i);
        // Setting "error" here succeeds, so it adds nothing to stderr.
        ras1::Configure("error");
        ras1::SetFile(nullptr, 0);
    }
    EXPECT_EQ(ReadFile(out), "");
    EXPECT_EQ(errWhileWritable, "");
    EXPECT_TRUE(Exists(dir.File("trace.log.1")));
    // The unwritable file: one line saying why, then every record on standard error.
    std::vector<std::string> lines = Lines(ReadFile(err));
    // Six lines: one reason, then the five "lost" records.
    ASSERT_EQ(lines.size(), 6u) << ReadFile(err);
    EXPECT_NE(lines[0].find("ras1 open: Error: cannot open trace file \"" + dir.Path() + "\": Is a directory; the "
                            "trace goes to standard error."),
              std::string::npos);
    for (int i = 0; i < 5; ++i) EXPECT_NE(lines[1 + i].find("kx3quiet f: lost " + std::to_string(i)), std::string::npos);
}

}  // namespace
