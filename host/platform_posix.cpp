// POSIX implementations of the host layer's operating-system seam.
#include "platform.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace kx3host {
namespace platform {

unsigned long CurrentThreadId() {
    static thread_local unsigned long id = static_cast<unsigned long>(syscall(SYS_gettid));
    return id;
}

}  // namespace platform
}  // namespace kx3host
