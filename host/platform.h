// The few operating-system calls the host layer needs, behind one seam so a
// Windows build can supply its own.
#pragma once

namespace kx3host {
namespace platform {

// A number identifying the calling thread, never 0.
unsigned long CurrentThreadId();

}  // namespace platform
}  // namespace kx3host
