// The few operating-system calls the host layer needs, behind one seam so a
// Windows build can supply its own.
#pragma once

#include <cstdio>
#include <string>

namespace kx3host {
namespace platform {

// A number identifying the calling thread, never 0.
unsigned long CurrentThreadId();

// The system's node name; empty when it cannot be had.
std::string NodeName();

// Stop requests from outside (SIGINT and SIGTERM on POSIX). While installed,
// a stop request sets a flag and rings the wake-up, and a write to a closed
// pipe fails instead of ending the process (SIGPIPE ignored).
bool InstallStopHandlers();
void RemoveStopHandlers();
bool StopRequested();
void ClearStopRequest();

// Wakes a thread waiting in WaitForInput; safe in a signal handler. A ring
// before the wait makes the wait return at once, provided PrepareWakeup ran
// before the ring.
void PrepareWakeup();
void RingWakeup();

// Waits until the wake-up rings (a stop or reopen request, HOA_Shutdown).
void WaitForWakeup();

enum class InputWait { Ready, Woken, Failed };
// Waits until the input descriptor has data or end of input (Ready), or the
// wake-up rings (Woken).
InputWait WaitForInput(int fd);
// Reads what the input descriptor has: bytes read, 0 at end of input, -1 on error.
long ReadInput(int fd, char* buffer, unsigned long size);
bool IsTerminal(int fd);
constexpr int kStandardInput = 0;

// Opens path for reading (binary) when it is a regular file. The open never
// waits (a named pipe without a writer would block it for ever); a pipe, a
// device or a folder is refused with *notRegular set. Null on failure, with
// errno telling why when *notRegular is false.
std::FILE* OpenRegularFile(const char* path, bool* notRegular);

// True when others than the owner may read or write the file; *mode gets its
// permission bits. Windows answers false: files there carry access lists,
// and the key file is made with one that grants its owner alone.
bool OthersMayAccess(const char* path, unsigned* mode);

enum class ProcessLock { Locked, HeldByAnother, Failed };
// An exclusive advisory lock on the file (created when missing), held until
// the process ends; the file then holds the process id. *error says why on
// Failed.
ProcessLock LockForProcess(const char* path, std::string* error);

}  // namespace platform
}  // namespace kx3host
