// The framework's run without a console (--no-console): requests come over
// HTTP only, standard input is never read.
#pragma once

namespace hoa {

// Waits until the framework is told to stop (SIGTERM, SIGINT, HOA_Shutdown),
// reopening the trace file whenever that is asked for in the meantime.
void RunWithoutConsole();

}  // namespace hoa
