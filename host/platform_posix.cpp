// POSIX implementations of the host layer's operating-system seam.
#include "platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace kx3host {
namespace platform {

namespace {

// Set by the stop handler and read by StopRequested. It stays true until ClearStopRequest, so a
// stop that arrives between two looks at the flag is not lost.
std::atomic<bool> g_stopRequested{false};
// Lock-free atomics, so the signal handler may read them.
std::atomic<int> g_wakeupRead{-1};
// Both ends stay -1 when pipe2 fails. RingWakeup then writes nothing, and WaitForWakeup falls back
// to polling once a second.
std::atomic<int> g_wakeupWrite{-1};
// Makes OpenWakeupPipe run once per process, however many threads call PrepareWakeup. The pipe is
// never closed after that.
std::once_flag g_wakeupOnce;

// Guards g_handlersInstalled and the saved actions. Without it, an install and a remove running on
// two threads could interleave, and the saved previous actions could be overwritten with our own.
std::mutex g_handlersMutex;
bool g_handlersInstalled = false;
// The actions in force before InstallStopHandlers, which RemoveStopHandlers puts back. They are
// written only while g_handlersInstalled goes from false to true.
struct sigaction g_previousInt;
struct sigaction g_previousTerm;
struct sigaction g_previousPipe;

// Both ends are non-blocking. A ring into a full pipe then returns at once instead of stalling a
// signal handler, and DrainWakeup's loop ends when the pipe is empty. Close-on-exec keeps child
// processes from inheriting either end.
void OpenWakeupPipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_wakeupRead.store(fds[0]);
    g_wakeupWrite.store(fds[1]);
}

// Reads until read returns 0, or -1 with EAGAIN on the empty pipe. Many rings before one wait
// therefore collapse into a single Woken, and the next wait blocks again.
void DrainWakeup() {
    char buffer[64];
    int fd = g_wakeupRead.load();
    while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Does only an atomic store and one write, both usable in a signal handler. errno is saved and
// restored so the interrupted code does not see the value the write left.
extern "C" void OnStopSignal(int) {
    int savedErrno = errno;
    g_stopRequested.store(true);
    RingWakeup();
    errno = savedErrno;
}

}  // namespace

unsigned long CurrentThreadId() {
    // The kernel thread id from the raw syscall, fetched once per thread and cached in
    // thread-local storage.
    static thread_local unsigned long id = static_cast<unsigned long>(syscall(SYS_gettid));
    return id;
}

std::string NodeName() {
    struct utsname name;
    if (uname(&name) != 0) return std::string();
    return name.nodename;
}

void PrepareWakeup() { std::call_once(g_wakeupOnce, OpenWakeupPipe); }

bool InstallStopHandlers() {
    PrepareWakeup();
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    // A second install returns true without touching the actions, so the saved actions keep the
    // original handlers rather than ours.
    if (g_handlersInstalled) return true;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes most interrupted calls, but poll is not restarted on Linux. WaitForInput
    // reports that EINTR as Woken.
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, &g_previousInt) != 0) return false;
    // If SIGTERM cannot be set, SIGINT is put back, so either both handlers are installed or
    // neither is.
    if (sigaction(SIGTERM, &action, &g_previousTerm) != 0) {
        sigaction(SIGINT, &g_previousInt, nullptr);
        return false;
    }
    // A closed standard output is then a failed write the console notices,
    // not the end of the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
    g_handlersInstalled = true;
    return true;
}

void RemoveStopHandlers() {
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    // Without a prior install the saved actions hold nothing to restore.
    if (!g_handlersInstalled) return;
    sigaction(SIGINT, &g_previousInt, nullptr);
    sigaction(SIGTERM, &g_previousTerm, nullptr);
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    g_handlersInstalled = false;
}

bool StopRequested() { return g_stopRequested.load(); }

void ClearStopRequest() { g_stopRequested.store(false); }

void RingWakeup() {
    // The pipe is opened before anybody waits; without it nobody is waiting.
    int fd = g_wakeupWrite.load();
    if (fd < 0) return;
    char byte = 1;
    ssize_t written = write(fd, &byte, 1);
    (void)written;  // a full pipe already wakes the waiter
}

InputWait WaitForInput(int fd) {
    PrepareWakeup();
    int wakeup = g_wakeupRead.load();
    // The wake-up pipe is the second entry, so a ring can be told from input by index.
    struct pollfd fds[2] = {{fd, POLLIN, 0}, {wakeup, POLLIN, 0}};
    // When the pipe could not be opened, only the input is polled, and only input ends the wait.
    nfds_t count = wakeup >= 0 ? 2 : 1;
    int ready = poll(fds, count, -1);
    // A signal that interrupts poll counts as a wake-up; the caller then looks at the stop flag.
    if (ready < 0) return errno == EINTR ? InputWait::Woken : InputWait::Failed;
    // The wake-up is checked before the input, so a stop request wins over pending data. That data
    // stays unread for the next call.
    if (count == 2 && (fds[1].revents & POLLIN)) {
        DrainWakeup();
        return InputWait::Woken;
    }
    // POLLHUP and POLLERR count as Ready, so the following ReadInput reports the end of input (0)
    // or the error (-1).
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) return InputWait::Ready;
    if (fds[0].revents & POLLNVAL) return InputWait::Failed;
    // Any other revents value is reported as Woken, so the caller looks at its flags and waits
    // again.
    return InputWait::Woken;
}

void WaitForWakeup() {
    PrepareWakeup();
    // Without the pipe nothing rings: look again every second, since the
    // stop flags are set all the same.
    int fd = g_wakeupRead.load();
    struct pollfd wakeup = {fd, POLLIN, 0};
    // With no pipe, fd is -1 and poll ignores negative descriptors, so the call is a plain
    // one-second sleep.
    if (poll(&wakeup, 1, fd >= 0 ? -1 : 1000) > 0 && (wakeup.revents & POLLIN)) DrainWakeup();
}

long ReadInput(int fd, char* buffer, unsigned long size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0) return static_cast<long>(n);
        if (errno == EINTR) continue;
        // A descriptor in non-blocking mode answers EAGAIN when empty. Polling for it waits for
        // data instead of spinning on read.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            struct pollfd one = {fd, POLLIN, 0};
            poll(&one, 1, -1);
            continue;
        }
        return -1;
    }
}

bool IsTerminal(int fd) { return isatty(fd) == 1; }

}  // namespace platform
}  // namespace kx3host

namespace kx3host {
namespace platform {

std::FILE* OpenRegularFile(const char* path, bool* notRegular) {
    *notRegular = false;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer. O_NOCTTY keeps a
    // terminal from becoming the controlling terminal.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    // fstat runs on the open descriptor, not stat on the path, so the type checked is that of the
    // file actually opened. A failing fstat is also reported as notRegular.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *notRegular = true;
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        // close may change errno, so fdopen's reason is saved and put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

bool OthersMayAccess(const char* path, unsigned* mode) {
    struct stat info;
    // A missing or non-regular path answers false and leaves *mode untouched.
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    *mode = static_cast<unsigned>(info.st_mode & 07777);
    // Any group or other bit counts: 0640 is true, 0600 is false.
    return (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

ProcessLock LockForProcess(const char* path, std::string* error) {
    // O_NOFOLLOW makes the open fail when the last component is a symbolic link. The mode 0644
    // applies only when the file is created, and the umask still applies to it.
    int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) {
        *error = std::strerror(errno);
        return ProcessLock::Failed;
    }
    // LOCK_NB makes a lock held through another open file fail at once with EWOULDBLOCK instead of
    // waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved before close can change it.
        const int failure = errno;
        ::close(fd);
        if (failure == EWOULDBLOCK) return ProcessLock::HeldByAnother;
        *error = std::strerror(failure);
        return ProcessLock::Failed;
    }
    // The descriptor stays open: the lock ends with the process. The text is
    // for the operator; the lock is what counts.
    char pid[32];
    // For example, pid 4242 gives "4242\n", with length 5.
    int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(::getpid()));
    // The file is truncated first so a shorter pid leaves no trailing digits of an older, longer
    // one. If truncation fails, the old text stays.
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::write(fd, pid, static_cast<size_t>(length));
        (void)written;
    }
    return ProcessLock::Locked;
}

}  // namespace platform
}  // namespace kx3host
