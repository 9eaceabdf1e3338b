// Where the bridge's start-up differs between Linux and Windows: the class
// path's separators, the options only one platform passes, and the library
// symbol lookup and release. loadDll itself has one source per platform.
#pragma once

#include <string>
#include <vector>

namespace kx3jni {

// Between a directory and an archive ("/", "\\") and after each class path
// entry (":", ";").
extern const char kDirectorySeparator[];
extern const char kClassPathSeparator[];

// Options after "-Xcheck:jni": none on Linux; "-Xrs" on Windows, where the
// agent's own console handler decides about log-off and Ctrl+C.
std::vector<std::string> platformOptions();

void* libraryEntry(void* library, const char* name);
void releaseLibrary(void* library);

// Runs once the log worker has started: on Windows installs the console
// handler given to setConsoleHandler, after the virtual machine's own.
void afterVirtualMachineStarted();

#ifdef _WIN32
// The agent's console handler (logoffHandler), given by the agent at start-up:
// the bridge sits below the service host and cannot name it.
void setConsoleHandler(int(__stdcall* handler)(unsigned long));
#endif

}  // namespace kx3jni
