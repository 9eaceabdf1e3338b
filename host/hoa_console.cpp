// The console: parses one command per line, drives the request interface
// and prints the answers. Only answers go to the output; diagnostics go to
// the trace.
#include "hoa_console.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "hoa_conditions.h"
#include "hoa_fields.h"
#include "hoa_internal.h"
#include "hoa_line_editor.h"
#include "platform.h"
#include "ras1.h"

namespace hoa {
namespace {

// A longer line (without its line end) is refused, once, and skipped up to its end.
constexpr size_t kMaxLineBytes = 64 * 1024;
// Shown only when the input is a terminal, before each line, and only when no line editor is in
// use.
constexpr const char* kPrompt = "kx3> ";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Only plain decimal digits are accepted. A sign, a blank or 0 is refused, and so is a value past
// unsigned long, which sets ERANGE.
bool ParseRequestId(const std::string& text, unsigned long* id) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value == 0) return false;
    *id = value;
    return true;
}

// Splits on runs of the blanks IsSpace knows. An empty or all-blank text gives no words, which is
// how QUIT, TABLES and REQUESTS check that no arguments were given.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsSpace(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !IsSpace(text[i])) ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// Text shown in the aligned table: control bytes become '?', one row per line.
std::string Printable(std::string text) {
    // Only bytes below 0x20 and 0x7F are replaced; bytes from 0x80 up pass unchanged.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text;
}

// One input line, or the mark of a line refused for its length.
struct InputLine {
    // When true, text is empty, and the line is answered with an error instead of being run.
    bool tooLong;
    std::string text;
};

// Cuts input bytes into lines. A line longer than kMaxLineBytes (not
// counting its line end, LF or CR LF) is dropped as it arrives, so that it
// costs no more memory than the limit, and is reported once.
class LineSplitter {
public:
    void Add(const char* data, size_t size, std::deque<InputLine>* lines) {
        while (size > 0) {
            const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
            // part is the bytes before the newline, or the whole rest when this chunk ends in the
            // middle of a line.
            size_t part = newline ? static_cast<size_t>(newline - data) : size;
            // Once a line is known to be too long, its remaining bytes are discarded, not
            // buffered, until its newline arrives.
            if (!tooLong_) {
                pending_.append(data, part);
                if (Overlong()) {
                    tooLong_ = true;
                    pending_.clear();
                    // Releases the buffer that had grown to the limit.
                    pending_.shrink_to_fit();
                }
            }
            // Set only by bytes: a bare "\n" still yields an empty InputLine through EndLine,
            // which Execute treats as nothing to do.
            inLine_ = inLine_ || part > 0;
            if (!newline) return;
            EndLine(lines);
            // Skips the newline itself. A CR before it stays in the text and is stripped later
            // with the trailing blanks in Console::Execute.
            data += part + 1;
            size -= part + 1;
        }
    }
    // End of input: a last line without its newline still counts.
    void Finish(std::deque<InputLine>* lines) {
        // With no partial line pending, end of input adds nothing, so input that ends in a newline
        // gives no extra empty line.
        if (inLine_) EndLine(lines);
    }
    // True while part of a line has been read.
    bool InLine() const { return inLine_; }

private:
    // With kMaxLineBytes at 65536, 65537 pending bytes are still accepted when the last one is
    // '\r', since a following LF makes that CR part of the line end. Any further byte makes the
    // line too long.
    bool Overlong() const {
        // A CR that may yet turn out to be the CR of CR LF is not counted.
        return pending_.size() > kMaxLineBytes + 1 ||
               (pending_.size() == kMaxLineBytes + 1 && pending_.back() != '\r');
    }
    void EndLine(std::deque<InputLine>* lines) {
        // The line is moved out; clear() then leaves pending_ in a known empty state for the next
        // line.
        lines->push_back({tooLong_, std::move(pending_)});
        pending_.clear();
        tooLong_ = false;
        inLine_ = false;
    }

    std::string pending_;
    bool tooLong_ = false;
    bool inLine_ = false;
};

void TraceCommand(const std::string& line) {
    static RAS1_EPB epb(internal::kTraceUnit, "Console");
    // Commands reach the trace only at detail level; the console output never echoes them.
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Command: %s\n", line.c_str());
}

}  // namespace

Console::Console(std::ostream& out) : out_(out) {}

Console::~Console() {
    // Requests opened with OPEN and not yet closed are closed when the console ends; their errors
    // are not reported.
    for (const auto& request : opened_) CloseRequest(request.first, nullptr);
}

// Returns false only for a well-formed QUIT. Every other line, errors included, returns true after
// its answer is flushed.
bool Console::Execute(const std::string& line) {
    std::string text = line;
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start])) ++start;
    // A comment line, as in a script piped in.
    if (start < text.size() && text[start] == '#') return true;
    // Blanks and a trailing ';' (or several), as typed after SQL habits.
    while (!text.empty() && (IsSpace(text.back()) || text.back() == ';')) text.pop_back();
    // start was measured before the trailing strip, so a line of only blanks and ';' ends here.
    if (start >= text.size()) return true;
    TraceCommand(text);
    size_t end = start;
    while (end < text.size() && !IsSpace(text[end])) ++end;
    // Command words are matched in any case, so "tables;" and "TABLES" run the same command.
    const std::string keyword = internal::UpperCase(text.substr(start, end - start));
    // arguments keeps its leading blank; each command parses it itself.
    const std::string arguments = text.substr(end);

    if (keyword == "QUIT") {
        // "QUIT now" is answered as an error and does not stop the console.
        if (!Words(arguments).empty()) Error("malformed QUIT, expected QUIT");
        else return false;
    } else if (keyword == "TABLES") {
        if (!Words(arguments).empty()) Error("malformed TABLES, expected TABLES");
        else Tables();
    } else if (keyword == "DESCRIBE") {
        Describe(arguments);
    } else if (keyword == "SELECT") {
        Select(arguments);
    } else if (keyword == "OPEN") {
        Open(arguments);
    } else if (keyword == "SAMPLE") {
        SampleOne(arguments);
    } else if (keyword == "CLOSE") {
        Close(arguments);
    } else if (keyword == "FORMAT") {
        SetFormat(arguments);
    } else if (keyword == "TRACE") {
        Trace(arguments);
    } else if (keyword == "HELP") {
        Help();
    } else if (keyword == "REQUESTS") {
        if (!Words(arguments).empty()) Error("malformed REQUESTS, expected REQUESTS");
        else Requests();
    } else {
        Error("unknown command " + text.substr(start, end - start));
    }
    // Flushed after each command, so every answer is written out before the next line is read.
    out_.flush();
    return true;
}

// An error answer may quote what was typed: its control bytes are shown as
// the text rows show them, so an answer cannot steer the operator's terminal.
void Console::Error(const std::string& text) { out_ << "error: " << Printable(text) << "\n"; }

void Console::Help() {
    out_ << "TABLES                          the tables, one KX3.<TABLE> per line\n"
            "DESCRIBE <TABLE>                its columns: index, label, type code, offset, width\n"
            "SELECT * FROM <TABLE> [WHERE <COLUMN> <op> <value> [AND ...]]\n"
            "                                one sample of a new request: the rows and (<n> rows)\n"
            "OPEN <TABLE> [WHERE ...]        opens a request: its id\n"
            "SAMPLE <id>                     samples an open request again: the rows and (<n> rows)\n"
            "CLOSE <id>                      ends an open request\n"
            "REQUESTS                        the open requests: id, table, conditions\n"
            "FORMAT TEXT|JSON                aligned table, or one JSON object per row\n"
            "TRACE [<unit|*> <levels>]       shows or changes the trace levels (error, flow, detail, row, all, none)\n"
            "HELP                            this list\n"
            "QUIT                            stops the agent\n"
            "Operators = <> < <= > >=; values are integers or 'quoted text'; a line starting with # is a comment.\n";
}

void Console::Requests() {
    // Lists only requests opened through this console, each as its id and the description recorded
    // by Open.
    for (const auto& [id, description] : opened_) out_ << id << " " << description << "\n";
    out_ << "(" << opened_.size() << (opened_.size() == 1 ? " request)\n" : " requests)\n");
}

void Console::Tables() {
    for (const std::string& name : TableNames()) {
        TableManager* manager = FindTable(name);
        // A name whose manager is no longer found is skipped.
        if (manager) out_ << manager->GetApplicationName() << "." << name << "\n";
    }
}

void Console::Describe(const std::string& arguments) {
    std::vector<std::string> words = Words(arguments);
    if (words.size() != 1) return Error("malformed DESCRIBE, expected DESCRIBE <TABLE>");
    std::vector<ColumnInfo> columns;
    std::string error;
    if (!DescribeTable(words[0], &columns, &error)) return Error(error);
    // One line per column: index, label, type code, offset and width, as HELP lists them.
    for (size_t i = 0; i < columns.size(); ++i)
        out_ << i << " " << columns[i].name << " " << columns[i].type << " " << columns[i].offset << " "
             << columns[i].length << "\n";
}

void Console::Select(const std::string& arguments) {
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(arguments, &tokens, &error)) return Error(error);
    // The table must be a Word token, so a quoted or numeric table name is refused; the conditions
    // start at tokens[3].
    if (tokens.size() < 3 || tokens[0].kind != Token::Star || !IsKeyword(tokens[1], "FROM") ||
        tokens[2].kind != Token::Word)
        return Error("malformed SELECT, expected SELECT * FROM <TABLE> [WHERE <COLUMN> <op> <value> [AND ...]]");
    std::vector<Condition> where;
    if (!ParseWhere(tokens, 3, &where, &error)) return Error(error);
    unsigned long id = OpenRequest(tokens[2].text, where, &error);
    if (!id) return Error(error);
    Sample sample;
    bool sampled = SampleRequest(id, &sample, &error);
    std::string closeError;
    // The request is closed whether or not the sample succeeded, and a close failure is not shown;
    // only the sample's error is reported.
    CloseRequest(id, &closeError);
    if (!sampled) return Error(error);
    PrintRows(sample);
}

void Console::Open(const std::string& arguments) {
    std::vector<Token> tokens;
    std::string error;
    if (!Tokenize(arguments, &tokens, &error)) return Error(error);
    if (tokens.empty() || tokens[0].kind != Token::Word)
        return Error("malformed OPEN, expected OPEN <TABLE> [WHERE <COLUMN> <op> <value> [AND ...]]");
    std::vector<Condition> where;
    std::string conditions;
    if (!ParseWhere(tokens, 1, &where, &error, &conditions)) return Error(error);
    unsigned long id = OpenRequest(tokens[0].text, where, &error);
    if (!id) return Error(error);
    std::string table = internal::UpperCase(tokens[0].text);
    // The description shows the table in upper case without a "KX3." prefix, while the request
    // gets the name as typed: "open kx3.disk where name = 'a'" is listed as "DISK WHERE NAME =
    // 'a'".
    if (table.rfind("KX3.", 0) == 0) table.erase(0, 4);
    // Quoted values may carry control bytes, which REQUESTS would otherwise print as they are.
    opened_[id] = Printable(conditions.empty() ? table : table + " " + conditions);
    out_ << id << "\n";
}

void Console::SampleOne(const std::string& arguments) {
    std::vector<std::string> words = Words(arguments);
    unsigned long id = 0;
    if (words.size() != 1) return Error("malformed SAMPLE, expected SAMPLE <id>");
    // The id is not checked against this console's list; SampleRequest decides whether the request
    // is open.
    if (!ParseRequestId(words[0], &id)) return Error("unknown request " + words[0]);
    Sample sample;
    std::string error;
    if (!SampleRequest(id, &sample, &error)) return Error(error);
    PrintRows(sample);
}

void Console::Close(const std::string& arguments) {
    std::vector<std::string> words = Words(arguments);
    unsigned long id = 0;
    if (words.size() != 1) return Error("malformed CLOSE, expected CLOSE <id>");
    if (!ParseRequestId(words[0], &id)) return Error("unknown request " + words[0]);
    std::string error;
    if (!CloseRequest(id, &error)) return Error(error);
    // The request is forgotten only once CloseRequest succeeds, so a failed close keeps it listed.
    opened_.erase(id);
    out_ << "ok\n";
}

void Console::SetFormat(const std::string& arguments) {
    std::vector<std::string> words = Words(arguments);
    // Matched in any case; the choice applies to the rows printed from then on.
    if (words.size() == 1 && internal::SameText(words[0], "TEXT")) format_ = Format::Text;
    else if (words.size() == 1 && internal::SameText(words[0], "JSON")) format_ = Format::Json;
    else return Error("malformed FORMAT, expected FORMAT TEXT or FORMAT JSON");
    out_ << "ok\n";
}

void Console::Trace(const std::string& arguments) {
    std::vector<std::string> words = Words(arguments);
    if (words.empty()) {
        // The rules in KX3_TRACE's syntax: default levels, then unit=levels.
        char configuration[4096];
        out_ << ras1::CurrentConfiguration(configuration, sizeof configuration) << "\n";
        return;
    }
    if (words.size() != 2) return Error("malformed TRACE, expected TRACE [<unit|*> <levels>]");
    // The trace takes terminated texts: a zero byte would cut a word short.
    if (words[0].find('\0') != std::string::npos || !ras1::IsUnitName(words[0].c_str()))
        return Error("bad trace unit " + words[0]);
    if (words[1].find('\0') != std::string::npos) return Error("unknown trace level " + words[1]);
    const char* why = nullptr;
    // When the library gives no reason in why, a generic text is used; the levels as typed follow
    // it.
    if (!ras1::SetUnitLevels(words[0].c_str(), words[1].c_str(), &why))
        return Error(std::string(why ? why : "bad trace levels") + " " + words[1]);
    // Most likely a typing error; the rule stays, since a unit registers
    // its trace points only when they are first used.
    if (!ras1::IsRegisteredUnit(words[0].c_str()))
        out_ << "warning: no trace point of unit " << Printable(words[0])
             << " is registered yet; the rule is set and applies when one registers\n";
    else
        out_ << "ok\n";
}

void Console::PrintRows(const Sample& sample) {
    std::vector<ColumnInfo> columns;
    std::string error;
    // Columns are described again for each sample, from the table named in the sample.
    if (!DescribeTable(sample.table, &columns, &error)) return Error(error);
    const size_t stride = sample.rowLength > 0 ? static_cast<size_t>(sample.rowLength) : 0;
    // The count is trusted only when rows holds that many full rows. Rows of 100 bytes, a count of
    // 3 and 250 bytes print 0 rows, and a zero row length or a negative count also prints none.
    const int count = stride && sample.rows.size() / stride >= static_cast<size_t>(sample.count) ? sample.count : 0;

    if (format_ == Format::Json) {
        for (int r = 0; r < count; ++r) {
            const char* row = sample.rows.data() + static_cast<size_t>(r) * stride;
            out_ << "{\"table\":\"" << JsonText(sample.table) << "\",\"row\":{";
            for (size_t c = 0; c < columns.size(); ++c) {
                const ColumnInfo& column = columns[c];
                out_ << (c ? "," : "") << "\"" << JsonText(column.name) << "\":";
                // A column for which FieldFits fails against the row length is shown as null, and
                // its bytes are not read.
                if (!FieldFits(column, sample.rowLength)) out_ << "null";
                else if (column.type == COLUMN_TYPE_INTEGER) out_ << FieldInteger(row, column);
                else out_ << "\"" << JsonText(FieldText(row, column)) << "\"";
            }
            out_ << "}}\n";
        }
    } else {
        std::vector<std::vector<std::string>> cells(static_cast<size_t>(count));
        std::vector<size_t> widths;
        // Each column starts as wide as its label and grows to its widest cell.
        for (const ColumnInfo& column : columns) widths.push_back(std::strlen(column.name));
        for (int r = 0; r < count; ++r) {
            const char* row = sample.rows.data() + static_cast<size_t>(r) * stride;
            for (size_t c = 0; c < columns.size(); ++c) {
                const ColumnInfo& column = columns[c];
                std::string cell;
                if (!FieldFits(column, sample.rowLength)) cell = "?";
                else if (column.type == COLUMN_TYPE_INTEGER) cell = std::to_string(FieldInteger(row, column));
                else cell = Printable(FieldText(row, column));
                if (cell.size() > widths[c]) widths[c] = cell.size();
                cells[static_cast<size_t>(r)].push_back(std::move(cell));
            }
        }
        auto printLine = [&](const std::vector<std::string>& line) {
            std::string text;
            for (size_t c = 0; c < line.size(); ++c) {
                if (c) text += "  ";
                const std::string& cell = line[c];
                // widths[c] is at least the size of every cell in its column, so this subtraction
                // cannot wrap.
                std::string pad(widths[c] - cell.size(), ' ');
                // Integers are right-aligned and everything else is left-aligned; the line's
                // trailing blanks are removed below.
                text += columns[c].type == COLUMN_TYPE_INTEGER ? pad + cell : cell + pad;
            }
            while (!text.empty() && text.back() == ' ') text.pop_back();
            out_ << text << "\n";
        };
        std::vector<std::string> header, rule;
        for (size_t c = 0; c < columns.size(); ++c) {
            header.push_back(columns[c].name);
            rule.push_back(std::string(widths[c], '-'));
        }
        // A table without columns prints no header or rule.
        if (!columns.empty()) {
            printLine(header);
            printLine(rule);
        }
        for (const auto& line : cells) printLine(line);
    }
    // Printed in both formats, as "(1 row)" or "(n rows)".
    out_ << "(" << count << (count == 1 ? " row)\n" : " rows)\n");
}

void RunConsole(std::istream& in, std::ostream& out) {
    Console console(out);
    std::string line;
    // Stopping() is checked before each line, so a shutdown takes effect at the next line read.
    while (!Stopping() && std::getline(in, line)) {
        if (!console.Execute(line)) break;
    }
    out.flush();
}

bool RunConsoleOnInput(int fd, std::ostream& out) {
    static RAS1_EPB epb(internal::kTraceUnit, "RunConsoleOnInput");
    namespace platform = kx3host::platform;
    platform::PrepareWakeup();
    Console console(out);
    // Prompting and line editing happen only when fd is a terminal; other input is read in chunks
    // and cut into lines by LineSplitter.
    const bool prompt = platform::IsTerminal(fd);
    // On a terminal: line editing and history where the build has them.
    std::unique_ptr<LineEditor> editor = prompt ? OpenLineEditor(fd, kPrompt) : nullptr;
    LineSplitter splitter;
    std::deque<InputLine> lines;
    // Nobody reads the answers any more (standard output closed): working
    // on would be working for nobody. A process that never had an output (a
    // Windows service has null standard handles) has lost nothing; its
    // console only waits for the stop request.
    const bool hadOutput = out.good();
    auto outputLost = [&]() {
        // Output counts as lost only when it was writable at the start and is not writable now.
        if (!hadOutput || out.good()) return false;
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: console output cannot be written; the console ends.\n");
        return true;
    };
    bool lost = false;
    // Runs the lines read so far; false once the console is to end.
    auto runLines = [&]() {
        // Lines run one at a time, and once Stopping() is true the rest are left unrun.
        while (!lines.empty() && !Stopping()) {
            InputLine line = std::move(lines.front());
            lines.pop_front();
            bool goOn = true;
            if (line.tooLong) {
                // A line that is too long gets this answer and is not executed.
                out << "error: line longer than " << kMaxLineBytes << " bytes\n";
                out.flush();
            } else {
                goOn = console.Execute(line.text);
            }
            if (outputLost()) lost = true;
            if (!goOn || lost) return false;
        }
        // True when every line read so far has run and the framework is not stopping.
        return !Stopping();
    };
    char buffer[4096];
    for (;;) {
        // runLines stops for QUIT, a shutdown or lost output; only lost output makes the result
        // false.
        if (!runLines()) return !lost;
        // No prompt while a line is partly read, so a line that arrives in several reads gets one
        // prompt.
        if (prompt && !editor && !splitter.InLine()) out << kPrompt << std::flush;
        if (editor) {
            out.flush();  // the answers before the editor's prompt
            editor->AwaitLine();
        }
        if (outputLost()) return false;
        platform::InputWait wait = platform::WaitForInput(fd);
        // A wakeup reads nothing and loops back, so runLines ends the console once Stopping() is
        // true.
        if (wait == platform::InputWait::Woken) continue;
        if (editor && wait == platform::InputWait::Ready) {
            std::vector<std::string> edited;
            const bool more = editor->Read(&edited);
            for (std::string& text : edited) {
                // Edited lines arrive whole, so the length limit is applied to each one here
                // instead of in LineSplitter.
                const bool tooLong = text.size() > kMaxLineBytes;
                lines.push_back({tooLong, tooLong ? std::string() : std::move(text)});
            }
            // A false result means the editor's input has ended: the lines still queued are run
            // and the console ends.
            if (more) continue;
            runLines();
            return !lost;
        }
        // Any wait result other than Ready or Woken is handled as a failed read.
        long n = wait == platform::InputWait::Ready ? platform::ReadInput(fd, buffer, sizeof buffer) : -1;
        if (n < 0) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: console input failed: %s.\n", std::strerror(errno));
            // Failed input ends the console with true; only lost output gives false.
            return true;
        }
        if (n == 0) {  // end of input: the last line may lack its newline
            splitter.Finish(&lines);
            runLines();
            return !lost;
        }
        splitter.Add(buffer, static_cast<size_t>(n), &lines);
    }
}

}  // namespace hoa
