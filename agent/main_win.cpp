// The Windows program's entry: without arguments the service "kx3agent"
// under the Service Control Manager, with "test" (or any argument beginning
// so) the agent in console mode on this thread.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "base/kx3build.h"
#include "agent/kx3main.h"
#include "agent/kx3scm.h"
#include "agent/kx3service.h"
#include "jni/kx3sjni_platform.h"
#include "ras1.h"
#include "ras1_flow.h"

namespace {
// The longest first argument kept; a longer one is cut, and the buffer one byte larger stays
// terminated.
constexpr size_t kMaxOptionLength = 260;
}  // namespace

int main(int argc, char** argv) {
    static RAS1_EPB epb("kx3service", "main", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // The lock must exist before the console handler or any service code can run; it is deleted
    // after either mode returns.
    kx3CreateServiceLock();
    kx3jni::setConsoleHandler(logoffHandler);
    if (argc > 1) {
        char option[kMaxOptionLength + 1] = {};
        std::strncpy(option, argv[1], kMaxOptionLength);
        // Only four characters are compared, so "test", "testing" or "test1" all select console
        // mode.
        if (std::strncmp(option, "test", 4) == 0) {
            if (level & RAS1_LEVEL_DETAIL)
                RAS1_Printf(epb, __LINE__, "Starting Quarvis for QZ BEXAgent in console mode.\n");
            CtMain(argc, argv);
        } else {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: Unknown option \"%s\" was specified.  Ending process.\n", option);
            // exit ends the process here, so kx3DeleteServiceLock below is not reached on this
            // path.
            std::exit(1);
        }
    } else {
        // The table entry takes a non-const name, so the constant is copied into a local buffer of
        // the same nine bytes.
        char name[sizeof kx3ServiceName];
        std::memcpy(name, kx3ServiceName, sizeof name);
        const SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
        Kx3ServiceControl& control = kx3ServiceControl();
        // When the dispatcher cannot be started, ErrorHandler ends the process with its error
        // code.
        if (!control.StartDispatcher(table))
            ErrorHandler("In StartServiceCtrlDispatcher", static_cast<int>(control.LastError()));
    }
    kx3DeleteServiceLock();
    return flow.Return(0);
}
