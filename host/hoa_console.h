// The agent's console: one command per line, the stand-in for the
// monitoring server's link. Commands (keywords in any case):
//   TABLES | DESCRIBE <TABLE> | SELECT * FROM <TABLE> [WHERE ...]
//   OPEN <TABLE> [WHERE ...] | SAMPLE <id> | CLOSE <id>
//   FORMAT TEXT|JSON | TRACE [<unit|*> <levels>] | REQUESTS | HELP | QUIT
// A trailing ';' is ignored; a line starting with '#' is a comment.
#pragma once

#include <istream>
#include <ostream>
#include <map>
#include <string>

#include "hoa.h"

namespace hoa {

class Console {
public:
    enum class Format { Text, Json };

    explicit Console(std::ostream& out);
    // Closes the requests opened here and not yet closed.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Runs one command line and writes its answer; false once QUIT was given.
    bool Execute(const std::string& line);

private:
    void Tables();
    void Describe(const std::string& arguments);
    void Select(const std::string& arguments);
    void Open(const std::string& arguments);
    void SampleOne(const std::string& arguments);
    void Close(const std::string& arguments);
    void SetFormat(const std::string& arguments);
    void Trace(const std::string& arguments);
    void Help();
    void Requests();
    void PrintRows(const Sample& sample);
    void Error(const std::string& text);

    std::ostream& out_;
    Format format_ = Format::Text;
    std::map<unsigned long, std::string> opened_;  // id: table and conditions
};

// Answers the commands read from in on out until QUIT, end of input or a stop.
void RunConsole(std::istream& in, std::ostream& out);
// The same on an input descriptor; a stop request (HOA_Shutdown, a stop
// signal) ends the wait for the next line. Shows a prompt on a terminal.
// An answer that cannot be written ends the console as end of input does;
// the result is false then.
bool RunConsoleOnInput(int fd, std::ostream& out);

}  // namespace hoa
