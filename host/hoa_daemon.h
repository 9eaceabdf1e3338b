// The framework's run without a console (--no-console): requests come over
// HTTP only, standard input is never read.
#pragma once

namespace hoa {

// Waits until the framework is told to stop (SIGTERM, SIGINT, HOA_Shutdown),
// reopening the trace file whenever that is asked for in the meantime.
void RunWithoutConsole();

// Without a console and without the HTTP face nothing can reach the agent:
// says so on standard error and in the trace and ends the process with
// status 1 through exit. Called once the framework has stopped in order.
[[noreturn]] void EndUnreachable(int argc, char** argv);

}  // namespace hoa
