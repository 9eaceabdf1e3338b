// The framework's run without a console (see hoa_daemon.h).
#include "hoa_daemon.h"

#include "hoa_internal.h"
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

}  // namespace hoa
