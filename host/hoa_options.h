// The framework's own command-line options. The agent hands its command line
// to zelmain unchanged; zelmain reads these options from it.
//   --no-console   serve over HTTP only: standard input is not read, and the
//                  framework stops on SIGTERM, SIGINT or HOA_Shutdown
#pragma once

#include <string>

namespace hoa {

struct Options {
    bool noConsole = false;
};

// Reads argv[1] to argv[argc - 1]. httpListen is KX3_HTTP_LISTEN (null or
// empty when unset). False, with a one-line reason naming the argument or
// setting at fault in *error, on a command line zelmain cannot run with.
bool ParseOptions(int argc, char** argv, const char* httpListen, Options* options, std::string* error);

// ParseOptions on the process's command line and KX3_HTTP_LISTEN. On a bad
// command line the reason goes to standard error and to the trace, and the
// process ends with status 2 through exit, so that the exit handlers run.
Options TakeOptionsOrExit(int argc, char** argv);

// The program's name for messages: argv[0] without its directory.
const char* ProgramName(int argc, char** argv);

}  // namespace hoa
