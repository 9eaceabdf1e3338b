// The framework's run without a console (see hoa_daemon.h).
#include "hoa_daemon.h"

#include <cstdio>
#include <cstdlib>

#include "hoa_internal.h"
#include "hoa_options.h"
#include "platform.h"

namespace hoa {

void RunWithoutConsole() {
    static RAS1_EPB epb(internal::kTraceUnit, "RunWithoutConsole");
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);
    kx3host::platform::PrepareWakeup();
    while (!Stopping()) {
        kx3host::platform::WaitForWakeup();
        // A trace rotated away is let go at once, not at the next record,
        // which may be long in coming at the default level.
        ras1::ReopenIfRequested();
    }
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT);
}

void EndUnreachable(int argc, char** argv) {
    static RAS1_EPB epb(internal::kTraceUnit, "EndUnreachable");
    const char* reason = "--no-console: the HTTP face is not serving (KX3_HTTP_LISTEN; see the trace)";
    std::fprintf(stderr, "%s: %s\n", ProgramName(argc, argv), reason);
    std::fflush(stderr);
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: %s. Ending process with status 1.\n", reason);
    std::exit(1);
}

}  // namespace hoa
