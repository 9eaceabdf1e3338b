// The console, driven through its interface with string streams and pipes.
#include <unistd.h>

#include <sstream>
#include <thread>

#include "framework_fixture.h"
#include "hoa_console.h"
#include "ras1.h"

namespace {

// Each Run call uses a new console, so FORMAT settings and open requests never carry over from one
// Run to the next. The fixture's test table holds the rows alpha, beta and gamma.
class ConsoleTest : public FrameworkTest {
protected:
    // Runs the lines through one console; everything it printed.
    std::string Run(const std::vector<std::string>& lines) {
        std::ostringstream out;
        hoa::Console console(out);
        for (const std::string& line : lines) console.Execute(line);
        return out.str();
    }
};

// Tables are listed with their KX3. prefix in registration order. Case and surrounding blanks in
// the command are ignored. ResetForTest removes the extra registration.
TEST_F(ConsoleTest, TablesListsEveryRegisteredTableInOrder) {
    TestManager other("OTHER");
    ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&other));
    EXPECT_EQ("KX3.TESTTAB\nKX3.OTHER\n", Run({"TABLES"}));
    EXPECT_EQ("KX3.TESTTAB\nKX3.OTHER\n", Run({"  tables  "}));
    hoa::ResetForTest();
}

TEST_F(ConsoleTest, DescribeListsIndexLabelTypeOffsetWidth) {
    // Each line gives index, label, type code, byte offset and width: name is 16 bytes at offset
    // 0, count 4 at 16, code 10 at 20.
    EXPECT_EQ("0 name 12 0 16\n1 count 3 16 4\n2 code 9 20 10\n", Run({"DESCRIBE TESTTAB"}));
    EXPECT_EQ("error: unknown table NOPE\n", Run({"describe NOPE"}));
}

// Each column is as wide as its longest label or value, with two blanks between columns. Numbers
// are right-aligned and text is left-aligned.
TEST_F(ConsoleTest, SelectPrintsAnAlignedTableAndTheRowCount) {
    EXPECT_EQ("name   count  code\n"
              "-----  -----  ----\n"
              "beta       2  B2\n"
              "gamma      3  C3\n"
              "(2 rows)\n",
              Run({"SELECT * FROM TESTTAB WHERE COUNT >= 2"}));
    // A SELECT leaves no request open once it has printed.
    EXPECT_EQ(0, table.live.load());
}

TEST_F(ConsoleTest, SelectConditionsAreAndedAndKeywordsTakeAnyCase) {
    EXPECT_EQ("name  count  code\n"
              "----  -----  ----\n"
              "beta      2  B2\n"
              "(1 row)\n",
              Run({"select * from testtab where count > 1 and Name <> 'gamma'"}));
    // A KX3.-qualified table name is accepted. With no matching rows, the header and "(0 rows)"
    // are still printed.
    EXPECT_EQ("name  count  code\n----  -----  ----\n(0 rows)\n",
              Run({"SELECT * FROM KX3.TESTTAB WHERE NAME = 'alpha' AND COUNT <> 1"}));
}

TEST_F(ConsoleTest, JsonPrintsOneEscapedObjectPerRow) {
    TestRow full = MakeRow("abcdefghijklmnop", -5, "0123456789");  // full width, no terminators
    table.SetRows({MakeRow("q\"b\\s", 7, "X"), full, MakeRow("\t\x01\xc3\xa9\xe9", 0, "")});
    EXPECT_EQ("ok\n"
              "{\"table\":\"TESTTAB\",\"row\":{\"name\":\"q\\\"b\\\\s\",\"count\":7,\"code\":\"X\"}}\n"
              "{\"table\":\"TESTTAB\",\"row\":{\"name\":\"abcdefghijklmnop\",\"count\":-5,\"code\":\"0123456789\"}}\n"
              "{\"table\":\"TESTTAB\",\"row\":{\"name\":\"\\t\\u0001\xc3\xa9\\u00e9\",\"count\":0,\"code\":\"\"}}\n"
              "(3 rows)\n",
              Run({"FORMAT JSON", "SELECT * FROM TESTTAB"}));
    EXPECT_EQ("ok\n(0 rows)\n", Run({"format json", "SELECT * FROM TESTTAB WHERE CODE = 'none'"}));
}

TEST_F(ConsoleTest, OpenSampleAndCloseARequest) {
    std::ostringstream out;
    hoa::Console console(out);
    console.Execute("FORMAT JSON");
    console.Execute("OPEN TESTTAB WHERE CODE = 'A1'");
    // FORMAT JSON printed "ok\n" first, so the request id starts at offset 3 and runs to the
    // newline.
    std::string opened = out.str().substr(3);
    ASSERT_FALSE(opened.empty());
    const std::string id = opened.substr(0, opened.size() - 1);
    EXPECT_EQ(id + "\n", opened);
    EXPECT_EQ(1, table.live.load());
    out.str("");

    // SAMPLE can be repeated and reruns the request each time. The first CLOSE prints "ok"; after
    // it, both CLOSE and SAMPLE report the id as unknown.
    console.Execute("SAMPLE " + id);
    console.Execute("sample " + id);
    console.Execute("CLOSE " + id);
    console.Execute("CLOSE " + id);
    console.Execute("SAMPLE " + id);
    const std::string row = "{\"table\":\"TESTTAB\",\"row\":{\"name\":\"alpha\",\"count\":1,\"code\":\"A1\"}}\n";
    EXPECT_EQ(row + "(1 row)\n" + row + "(1 row)\nok\n" + "error: unknown request " + id + "\n" +
                  "error: unknown request " + id + "\n",
              out.str());
    EXPECT_EQ(0, table.live.load());
}

// Destroying the console closes every request still open on it.
TEST_F(ConsoleTest, RequestsLeftOpenEndWithTheConsole) {
    {
        std::ostringstream out;
        hoa::Console console(out);
        console.Execute("OPEN TESTTAB");
        console.Execute("OPEN TESTTAB");
        EXPECT_EQ(2, table.live.load());
    }
    EXPECT_EQ(0, table.live.load());
}

// "*" sets the default level and drops earlier unit rules, so the configuration reads just "0x80".
// An unknown level name or a missing level gets an error.
TEST_F(ConsoleTest, TraceChangesLevelsWhileRunning) {
    EXPECT_EQ("ok\n", Run({"TRACE hoa detail+flow"}));
    char configuration[256];
    EXPECT_NE(std::string::npos, std::string(ras1::CurrentConfiguration(configuration, sizeof configuration))
                                     .find("hoa=0x50"));
    EXPECT_EQ("ok\n", Run({"trace * error"}));
    EXPECT_EQ("0x80", std::string(ras1::CurrentConfiguration(configuration, sizeof configuration)));
    EXPECT_EQ("error: unknown trace level loud\n", Run({"TRACE hoa loud"}));
    EXPECT_EQ("error: malformed TRACE, expected TRACE [<unit|*> <levels>]\n", Run({"TRACE hoa"}));
}

// Units containing '=' or ',' and embedded NUL bytes are refused, and the NUL is echoed as '?'.
// The 15-byte strings keep that NUL. The configuration is unchanged after every refusal.
TEST_F(ConsoleTest, TraceRefusesUnitsAndLevelsItCannotPassOnWhole) {
    char configuration[256];
    ASSERT_EQ("ok\n", Run({"TRACE * error"}));
    EXPECT_EQ("error: bad trace unit a=b\n", Run({"TRACE a=b all"}));
    EXPECT_EQ("error: bad trace unit hoa,qnv\n", Run({"TRACE hoa,qnv all"}));
    EXPECT_EQ("error: bad trace unit hoa?x\n", Run({std::string("TRACE hoa\0x all", 15)}));
    EXPECT_EQ("error: unknown trace level all?x\n", Run({std::string("TRACE hoa all\0x", 15)}));
    EXPECT_EQ("0x80", std::string(ras1::CurrentConfiguration(configuration, sizeof configuration)));
}

// Every bad command gets exactly one error line, an empty line prints nothing, and no request
// stays open.
TEST_F(ConsoleTest, BadCommandsGetOneErrorLineAndTheConsoleGoesOn) {
    struct Case {
        const char* command;
        const char* answer;
    };
    const Case cases[] = {
        {"FROB", "error: unknown command FROB\n"},
        {"SELECT * FROM WRMAPX", "error: unknown table WRMAPX\n"},
        {"SELECT name FROM TESTTAB", "error: malformed SELECT, expected SELECT * FROM <TABLE> [WHERE <COLUMN> <op> <value> [AND ...]]\n"},
        {"SELECT * FROM TESTTAB WHERE SIZE = 1", "error: unknown column SIZE in table TESTTAB\n"},
        {"SELECT * FROM TESTTAB WHERE COUNT 1", "error: malformed condition: expected an operator after COUNT\n"},
        {"SELECT * FROM TESTTAB WHERE COUNT =", "error: malformed condition: expected an integer or 'quoted text' after COUNT =\n"},
        {"SELECT * FROM TESTTAB WHERE COUNT != 1", "error: malformed condition: unknown operator !=\n"},
        {"SELECT * FROM TESTTAB WHERE COUNT == 1", "error: malformed condition: unknown operator ==\n"},
        {"SELECT * FROM TESTTAB WHERE NAME = 'open", "error: malformed condition: unterminated quoted text\n"},
        {"SELECT * FROM TESTTAB WHERE NAME = 'a' OR COUNT = 1", "error: malformed condition: expected AND, found OR\n"},
        {"SELECT * FROM TESTTAB WHERE NAME = beta", "error: malformed condition: expected an integer or 'quoted text' after NAME =\n"},
        {"SELECT * FROM TESTTAB WHERE COUNT = 'x'", "error: value 'x' of column COUNT is not a 32-bit integer\n"},
        {"SELECT * FROM TESTTAB LIMIT 3", "error: expected WHERE, found LIMIT\n"},
        {"OPEN", "error: malformed OPEN, expected OPEN <TABLE> [WHERE <COLUMN> <op> <value> [AND ...]]\n"},
        {"SAMPLE", "error: malformed SAMPLE, expected SAMPLE <id>\n"},
        {"SAMPLE x1", "error: unknown request x1\n"},
        {"CLOSE 99999", "error: unknown request 99999\n"},
        {"FORMAT XML", "error: malformed FORMAT, expected FORMAT TEXT or FORMAT JSON\n"},
        {"DESCRIBE", "error: malformed DESCRIBE, expected DESCRIBE <TABLE>\n"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, Run({c.command})) << c.command;
    EXPECT_EQ(0, table.live.load());
}

// Inside quotes, a doubled quote stands for one quote, and blanks and operator characters are part
// of the value. No blanks are needed around '='.
TEST_F(ConsoleTest, QuotedTextKeepsBlanksOperatorsAndDoubledQuotes) {
    table.SetRows({MakeRow("it's", 1, "A"), MakeRow("a=b <c>", 2, "B")});
    EXPECT_EQ("ok\n{\"table\":\"TESTTAB\",\"row\":{\"name\":\"it's\",\"count\":1,\"code\":\"A\"}}\n(1 row)\n",
              Run({"FORMAT JSON", "SELECT * FROM TESTTAB WHERE NAME = 'it''s'"}));
    EXPECT_EQ("ok\n{\"table\":\"TESTTAB\",\"row\":{\"name\":\"a=b <c>\",\"count\":2,\"code\":\"B\"}}\n(1 row)\n",
              Run({"FORMAT JSON", "SELECT * FROM TESTTAB WHERE NAME='a=b <c>'"}));
}

// Lines after QUIT are never run. A CR before the newline is dropped, and a last line without a
// newline is still run.
TEST_F(ConsoleTest, RunConsoleStopsAtQuitOrEndOfInput) {
    std::istringstream withQuit("TABLES\nQUIT\nTABLES\n");
    std::ostringstream out;
    hoa::RunConsole(withQuit, out);
    EXPECT_EQ("KX3.TESTTAB\n", out.str());

    std::istringstream noNewlineAtEnd("TABLES\r\nDESCRIBE TESTTAB");
    std::ostringstream out2;
    hoa::RunConsole(noNewlineAtEnd, out2);
    EXPECT_EQ("KX3.TESTTAB\n0 name 12 0 16\n1 count 3 16 4\n2 code 9 20 10\n", out2.str());
}

// Reading from a file descriptor prints no prompt and stops at end of input, including a last line
// without a newline.
TEST_F(ConsoleTest, ConsoleOnAPipeReadsToTheEndAndShowsNoPrompt) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    const std::string input = "TABLES\nSELECT * FROM TESTTAB WHERE CODE = 'C3'\nTABLES";
    ASSERT_EQ(static_cast<ssize_t>(input.size()), write(fds[1], input.data(), input.size()));
    close(fds[1]);
    std::ostringstream out;
    hoa::RunConsoleOnInput(fds[0], out);
    close(fds[0]);
    EXPECT_EQ("KX3.TESTTAB\nname   count  code\n-----  -----  ----\ngamma      3  C3\n(1 row)\nKX3.TESTTAB\n",
              out.str());
}

// 70 KiB can exceed the pipe's buffer, so the writer runs on its own thread and the console can
// drain the pipe meanwhile.
TEST_F(ConsoleTest, ConsoleOnAPipeSkipsAnOverlongLine) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::thread writer([&] {
        std::string input = std::string(70 * 1024, 'x') + "\nTABLES\n";
        size_t done = 0;
        while (done < input.size()) {
            ssize_t n = write(fds[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
    });
    std::ostringstream out;
    hoa::RunConsoleOnInput(fds[0], out);
    writer.join();
    close(fds[0]);
    EXPECT_EQ("error: line longer than 65536 bytes\nKX3.TESTTAB\n", out.str());
}

// A newline is put in front of the help text so the first command line matches the "\n<command> "
// search too. A trailing ';' changes nothing.
TEST_F(ConsoleTest, HelpListsEveryCommandOnALineOfItsOwn) {
    const std::string help = Run({"HELP"});
    const std::string lines = "\n" + help;
    for (const char* command : {"TABLES", "DESCRIBE", "SELECT", "OPEN", "SAMPLE", "CLOSE", "REQUESTS", "FORMAT",
                                "TRACE", "HELP", "QUIT"})
        EXPECT_NE(std::string::npos, lines.find(std::string("\n") + command + " ")) << command << "\n" << help;
    EXPECT_EQ(help, Run({"help;"}));
}

// Requests are listed in opening order with the table name without KX3. Conditions are shown with
// uppercase column names, and quoted text is doubled again.
TEST_F(ConsoleTest, RequestsListsTheOpenRequestsWithTableAndConditions) {
    std::ostringstream out;
    hoa::Console console(out);
    console.Execute("REQUESTS");
    console.Execute("OPEN kx3.testtab");
    console.Execute("OPEN TESTTAB WHERE name = 'it''s' AND COUNT >= -2");
    console.Execute("REQUESTS");
    std::string text = out.str();
    std::istringstream lines(text);
    std::string none, first, second;
    std::getline(lines, none);
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ("(0 requests)", none);
    EXPECT_EQ(text, "(0 requests)\n" + first + "\n" + second + "\n" + first + " TESTTAB\n" + second +
                        " TESTTAB WHERE NAME = 'it''s' AND COUNT >= -2\n(2 requests)\n");
    console.Execute("CLOSE " + first);
    out.str("");
    console.Execute("REQUESTS");
    EXPECT_EQ(second + " TESTTAB WHERE NAME = 'it''s' AND COUNT >= -2\n(1 request)\n", out.str());
    EXPECT_EQ("error: malformed REQUESTS, expected REQUESTS\n", Run({"REQUESTS 1"}));
}

// Any number of trailing ';', even separated by blanks, are dropped. Lines whose first non-blank
// is '#' print nothing. A single match is reported as "(1 row)".
TEST_F(ConsoleTest, TrailingSemicolonsCommentLinesAndTheSingularRow) {
    EXPECT_EQ("KX3.TESTTAB\nKX3.TESTTAB\n", Run({"TABLES;", "# TABLES", "   # a comment", "#", "TABLES ; ;"}));
    EXPECT_EQ("name   count  code\n-----  -----  ----\nalpha      1  A1\n(1 row)\n",
              Run({"SELECT * FROM TESTTAB WHERE COUNT = 1;"}));
    EXPECT_EQ("name  count  code\n----  -----  ----\n(0 rows)\n", Run({"SELECT * FROM TESTTAB WHERE COUNT = 7"}));
    // A ';' inside quoted text is part of the value.
    EXPECT_EQ("name  count  code\n----  -----  ----\n(0 rows)\n", Run({"SELECT * FROM TESTTAB WHERE NAME = 'alpha;';"}));
    EXPECT_EQ("ok\n{\"table\":\"TESTTAB\",\"row\":{\"name\":\"beta\",\"count\":2,\"code\":\"B2\"}}\n(1 row)\n",
              Run({"FORMAT JSON;", "SELECT * FROM TESTTAB WHERE CODE = 'B2' ;"}));
}

// TRACE alone prints the rules. A rule for an unregistered unit or pattern is kept, with a
// warning. The first RAS1_Sync registers the unit, and the second returns the levels that the
// "all" rule set.
TEST_F(ConsoleTest, TraceAloneShowsTheRulesAndAnUnknownUnitGetsAWarning) {
    ASSERT_EQ("ok\n", Run({"TRACE * error"}));
    ASSERT_EQ("ok\n", Run({"TRACE hoa detail+flow"}));
    EXPECT_EQ("0x80,hoa=0x50\n", Run({"TRACE"}));
    EXPECT_EQ("warning: no trace point of unit kx3nosuch is registered yet; the rule is set and applies when one "
              "registers\n",
              Run({"TRACE kx3nosuch all"}));
    EXPECT_EQ("0x80,hoa=0x50,kx3nosuch=0xd1\n", Run({"TRACE;"}));
    EXPECT_EQ("ok\n", Run({"TRACE ho* row"}));  // a prefix of a registered unit
    EXPECT_EQ("warning: no trace point of unit zz* is registered yet; the rule is set and applies when one "
              "registers\n",
              Run({"TRACE zz* row"}));
    // The unit registers when one of its trace points is first used.
    static RAS1_EPB late("kx3nosuch", "late");
    RAS1_Sync(late);
    EXPECT_EQ(RAS1_LEVEL_ERROR | RAS1_LEVEL_FLOW | RAS1_LEVEL_DETAIL | RAS1_LEVEL_ROW, RAS1_Sync(late));
    EXPECT_EQ("ok\n", Run({"TRACE kx3nosuch error"}));
    // Resets the levels for the tests that follow.
    EXPECT_EQ("ok\n", Run({"TRACE * error"}));
}

// Feeds input to a console on a pipe from a thread of its own; what it printed.
std::string RunOnPipe(const std::string& input) {
    // The writer runs on its own thread, since the input can be larger than the pipe's buffer. On
    // pipe failure the returned text cannot match any expected output.
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    std::thread writer([&] {
        size_t done = 0;
        while (done < input.size()) {
            ssize_t n = write(fds[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
    });
    std::ostringstream out;
    hoa::RunConsoleOnInput(fds[0], out);
    writer.join();
    close(fds[0]);
    return out.str();
}

// "TABLES" padded with blanks to the given length.
std::string TablesLine(size_t length) { return "TABLES" + std::string(length - 6, ' '); }

// The limit counts 65536 bytes before the newline, not counting a CR right before it. Each
// overlong line is refused once, and the console goes on with the next line.
TEST_F(ConsoleTest, ConsoleRefusesEachOverlongLineOnceAtExactlyTheLimit) {
    struct Case {
        const char* what;
        std::string line;
        bool refused;
    };
    const Case cases[] = {
        {"at the limit", TablesLine(65536), false},
        {"at the limit before CR LF", TablesLine(65536) + "\r", false},
        {"one byte over", TablesLine(65537), true},
        {"69006 bytes", TablesLine(69006), true},
        {"1 MiB", TablesLine(1024 * 1024), true},
    };
    const std::string refused = "error: line longer than 65536 bytes\n";
    for (const Case& c : cases) {
        std::string expected = (c.refused ? refused : std::string("KX3.TESTTAB\n")) + "KX3.TESTTAB\n";
        EXPECT_EQ(expected, RunOnPipe(c.line + "\nTABLES\n")) << c.what;
    }
    // Two overlong lines in a row: one error each.
    EXPECT_EQ(refused + refused + "KX3.TESTTAB\n",
              RunOnPipe(TablesLine(70000) + "\n" + TablesLine(200000) + "\nTABLES\n"));
    // An overlong last line without its newline.
    EXPECT_EQ("KX3.TESTTAB\n" + refused, RunOnPipe("TABLES\n" + TablesLine(100000)));
}

// Control bytes and DEL in an echoed command are printed as '?'.
TEST_F(ConsoleTest, ErrorAnswersShowControlBytesAsQuestionMarks) {
    struct Case {
        std::string command;
        const char* answer;
    };
    const Case cases[] = {
        {"SELECT * FROM \033[31mRED", "error: unknown table ?[31mRED\n"},
        {"FROB\033]0;title\007", "error: unknown command FROB?]0;title?\n"},
        {"DESCRIBE A\x7f\x01", "error: unknown table A??\n"},
        {"SAMPLE 1\x1b", "error: unknown request 1?\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.answer, Run({c.command})) << c.command;
}

// The console is waiting on a pipe that stays open and silent. HOA_Shutdown still ends it without
// any output and leaves the framework stopping.
TEST_F(ConsoleTest, ConsoleWaitingForInputEndsOnShutdown) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    std::ostringstream out;
    std::thread console([&] { hoa::RunConsoleOnInput(fds[0], out); });
    HOA_Shutdown(1);
    console.join();  // returns although the pipe stays open and silent
    close(fds[1]);
    close(fds[0]);
    EXPECT_EQ("", out.str());
    EXPECT_TRUE(hoa::Stopping());
}

}  // namespace
