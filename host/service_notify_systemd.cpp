// The service manager's readiness protocol through libsystemd's sd_notify,
// which does nothing when NOTIFY_SOCKET is unset.
#include "service_notify.h"

#include <systemd/sd-daemon.h>

#include <cstring>
#include <string>

#include "hoa_internal.h"

namespace kx3host {
namespace service {

namespace {

void Send(const char* state, const char* status) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "NotifyServiceManager");
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "%s%sSTATUS=%s\n", state ? state : "", state ? " " : "", status);
    // The status is one line: a newline would start another assignment.
    std::string line(status ? status : "");
    for (char& c : line)
        if (c == '\n') c = ' ';
    int result = state ? sd_notifyf(0, "%s\nSTATUS=%s", state, line.c_str()) : sd_notifyf(0, "STATUS=%s", line.c_str());
    if (result < 0 && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: cannot notify the service manager: %s.\n", std::strerror(-result));
}

}  // namespace

void NotifyStatus(const char* status) { Send(nullptr, status); }
void NotifyReady(const char* status) { Send("READY=1", status); }
void NotifyStopping(const char* status) { Send("STOPPING=1", status); }

}  // namespace service
}  // namespace kx3host
