// Windows implementations of the host layer's operating-system seam.
#include "platform.h"

#include <windows.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace kx3host {
namespace platform {

namespace {

std::atomic<bool> g_stopRequested{false};
// An auto-reset event: one ring wakes one wait, and a ring before the wait
// makes it return at once.
std::atomic<HANDLE> g_wakeup{nullptr};
std::once_flag g_wakeupOnce;

std::mutex g_handlersMutex;
bool g_handlersInstalled = false;

// How long a wait on a pipe sleeps between looks at it: anonymous pipes have
// no waitable state.
constexpr DWORD kPipePollMs = 20;

// Runs on a thread of the system's for Ctrl+C, Ctrl+Break and closing the
// console; a stop request like SIGINT and SIGTERM on POSIX. Log-off and
// system shutdown are left to the handlers after this one.
BOOL WINAPI OnConsoleControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            g_stopRequested.store(true);
            RingWakeup();
            return TRUE;
        default:
            return FALSE;
    }
}

HANDLE InputHandle(int fd) {
    intptr_t handle = _get_osfhandle(fd);
    if (handle == -1 || handle == -2 || handle == 0) return nullptr;
    return reinterpret_cast<HANDLE>(handle);
}

// A console is signalled for every input event (focus, mouse, key up);
// only a key press with a character makes a line. Other events are
// taken off so the wait does not spin on them.
bool ConsoleHasKey(HANDLE console) {
    for (;;) {
        INPUT_RECORD record;
        DWORD count = 0;
        if (!PeekConsoleInputA(console, &record, 1, &count) || count == 0) return false;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return true;
        if (!ReadConsoleInputA(console, &record, 1, &count)) return false;
    }
}

InputWait WaitForConsole(HANDLE console, HANDLE wakeup) {
    HANDLE handles[2] = {wakeup, console};
    for (;;) {
        DWORD which = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0) return InputWait::Woken;
        if (which != WAIT_OBJECT_0 + 1) return InputWait::Failed;
        if (ConsoleHasKey(console)) return InputWait::Ready;
    }
}

InputWait WaitForPipe(HANDLE pipe, HANDLE wakeup) {
    for (;;) {
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) {
            // A closed writer is the end of input, which the read reports.
            DWORD error = GetLastError();
            return error == ERROR_BROKEN_PIPE ? InputWait::Ready : InputWait::Failed;
        }
        if (available > 0) return InputWait::Ready;
        DWORD which = WaitForSingleObject(wakeup, kPipePollMs);
        if (which == WAIT_OBJECT_0) return InputWait::Woken;
        if (which != WAIT_TIMEOUT) return InputWait::Failed;
    }
}

}  // namespace

unsigned long CurrentThreadId() { return GetCurrentThreadId(); }

std::string NodeName() {
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size)) return std::string();
    return std::string(name, size);
}

void PrepareWakeup() {
    std::call_once(g_wakeupOnce, [] { g_wakeup.store(CreateEventA(nullptr, FALSE, FALSE, nullptr)); });
}

bool InstallStopHandlers() {
    PrepareWakeup();
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    if (g_handlersInstalled) return true;
    if (!SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return false;
    g_handlersInstalled = true;
    return true;
}

void RemoveStopHandlers() {
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    if (!g_handlersInstalled) return;
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    g_handlersInstalled = false;
}

bool StopRequested() { return g_stopRequested.load(); }

void ClearStopRequest() { g_stopRequested.store(false); }

void WaitForWakeup() {
    PrepareWakeup();
    HANDLE wakeup = g_wakeup.load();
    // Without the event nothing rings: look again every second, since the
    // stop flags are set all the same.
    if (wakeup != nullptr) WaitForSingleObject(wakeup, INFINITE);
    else Sleep(1000);
}

void RingWakeup() {
    HANDLE wakeup = g_wakeup.load();
    if (wakeup != nullptr) SetEvent(wakeup);
}

InputWait WaitForInput(int fd) {
    PrepareWakeup();
    HANDLE wakeup = g_wakeup.load();
    if (wakeup == nullptr) return InputWait::Failed;
    HANDLE input = InputHandle(fd);
    // No standard input at all (a service has none): nothing can arrive,
    // so the wait lasts until the wake-up rings, the stop request.
    DWORD type = input != nullptr ? GetFileType(input) : FILE_TYPE_UNKNOWN;
    if (input == nullptr || (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)) {
        return WaitForSingleObject(wakeup, INFINITE) == WAIT_OBJECT_0 ? InputWait::Woken : InputWait::Failed;
    }
    if (type == FILE_TYPE_CHAR) {
        DWORD mode;
        if (GetConsoleMode(input, &mode)) return WaitForConsole(input, wakeup);
        return InputWait::Ready;  // a character device such as NUL reads at once
    }
    if (type == FILE_TYPE_PIPE) return WaitForPipe(input, wakeup);
    // A file never blocks, but a ring that came first still counts.
    if (WaitForSingleObject(wakeup, 0) == WAIT_OBJECT_0) return InputWait::Woken;
    return InputWait::Ready;
}

long ReadInput(int fd, char* buffer, unsigned long size) {
    unsigned int chunk = size > 0x10000000UL ? 0x10000000U : static_cast<unsigned int>(size);
    for (;;) {
        int n = _read(fd, buffer, chunk);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        return -1;
    }
}

// A console, not any character device: _isatty also says yes for NUL, which
// is what a service's standard input may be.
bool IsTerminal(int fd) {
    HANDLE handle = InputHandle(fd);
    DWORD mode = 0;
    return handle != nullptr && _isatty(fd) != 0 && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace platform
}  // namespace kx3host

namespace kx3host {
namespace platform {

std::FILE* OpenRegularFile(const char* path, bool* notRegular) {
    *notRegular = false;
    // Named pipes and devices live outside the file system's folders
    // (\\.\pipe\, \\.\CON ...), and CreateFile on them could wait: look at
    // the attributes first, then open.
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        errno = ENOENT;
        return nullptr;
    }
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0 ||
        std::strncmp(path, "\\\\.\\", 4) == 0 || std::strncmp(path, "//./", 4) == 0) {
        *notRegular = true;
        return nullptr;
    }
    return std::fopen(path, "rb");
}

bool OthersMayAccess(const char*, unsigned* mode) {
    *mode = 0;
    return false;
}

ProcessLock LockForProcess(const char* path, std::string* error) {
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = "system error " + std::to_string(GetLastError());
        return ProcessLock::Failed;
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD failure = GetLastError();
        CloseHandle(file);
        if (failure == ERROR_LOCK_VIOLATION || failure == ERROR_IO_PENDING) return ProcessLock::HeldByAnother;
        *error = "system error " + std::to_string(failure);
        return ProcessLock::Failed;
    }
    // The handle stays open: the lock ends with the process.
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%lu\r\n", static_cast<unsigned long>(GetCurrentProcessId()));
    DWORD written = 0;
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    WriteFile(file, pid, static_cast<DWORD>(length), &written, nullptr);
    return ProcessLock::Locked;
}

}  // namespace platform
}  // namespace kx3host
