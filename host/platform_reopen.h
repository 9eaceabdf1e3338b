// The request from outside to reopen the trace file (SIGHUP on POSIX, sent
// after log rotation has moved the file away). While the handler is
// installed, the request marks the trace for reopening (ras1::RequestReopen)
// and rings the wake-up, and the process goes on.
#pragma once

namespace kx3host {
namespace platform {

bool InstallReopenHandler();
void RemoveReopenHandler();

}  // namespace platform
}  // namespace kx3host
