// Tells the service manager that started the process how the framework
// stands (systemd's readiness protocol on Linux: READY=1, STOPPING=1 and
// STATUS= lines to NOTIFY_SOCKET). Without a service manager, and on systems
// without one (the Windows build, which has its own service host), every call
// does nothing.
#pragma once

namespace kx3host {
namespace service {

// The phase the framework is in, as one line of text.
void NotifyStatus(const char* status);
// The tables are registered and requests are served.
void NotifyReady(const char* status);
// The framework has begun to stop.
void NotifyStopping(const char* status);

}  // namespace service
}  // namespace kx3host
