// SIGHUP reopens the trace file.
//
// Why our handler is the one that runs: while JNI_CreateJavaVM starts the
// Java virtual machine it registers handlers of its own for SIGHUP, SIGINT
// and SIGTERM (they run the Java shutdown hooks and end the process with
// status 128 + signal), unless the signal is ignored or -Xrs is given.
// zelmain runs after the virtual machine exists, so installing ours here with
// sigaction replaces the virtual machine's; nothing in the agent's Java code
// registers these signals again. We do not pass -Xrs: it would also take the
// virtual machine's SIGQUIT thread dump from operators, and the one option
// KX3_JVM_OPTIONS carries belongs to them. Signal chaining through libjsig
// is not needed either: it lets handlers share the signals the virtual
// machine itself relies on (SIGSEGV and the like), not these.
#include "platform_reopen.h"

#include <cerrno>
#include <csignal>
#include <mutex>

#include "platform.h"
#include "ras1.h"

namespace kx3host {
namespace platform {

namespace {

std::mutex g_mutex;
bool g_installed = false;
struct sigaction g_previous;

extern "C" void OnReopenSignal(int) {
    int savedErrno = errno;
    ras1::RequestReopen();
    RingWakeup();
    errno = savedErrno;
}

}  // namespace

bool InstallReopenHandler() {
    PrepareWakeup();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_installed) return true;
    struct sigaction action {};
    action.sa_handler = OnReopenSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGHUP, &action, &g_previous) != 0) return false;
    g_installed = true;
    return true;
}

void RemoveReopenHandler() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_installed) return;
    sigaction(SIGHUP, &g_previous, nullptr);
    g_installed = false;
}

}  // namespace platform
}  // namespace kx3host
