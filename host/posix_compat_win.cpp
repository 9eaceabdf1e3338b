// The POSIX calls of posix_compat_win.h on the Windows API and runtime.
#include "posix_compat_win.h"

#include <windows.h>
#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// SecureZeroMemory is a header-only routine; this gives C and C++ callers a linkable function
// under the POSIX name.
extern "C" void explicit_bzero(void* buffer, size_t size) { SecureZeroMemory(buffer, size); }

extern "C" int setenv(const char* name, const char* value, int overwrite) {
    // An empty name, a name holding '=', or a null value fails with EINVAL.
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr || value == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // With overwrite 0, an existing variable is kept and the call still reports success.
    if (!overwrite && std::getenv(name) != nullptr) return 0;
    // The runtime cannot hold an empty value: an empty value removes the
    // variable, which every reader here treats alike.
    return _putenv_s(name, value) == 0 ? 0 : -1;
}

extern "C" int unsetenv(const char* name) {
    if (name == nullptr || *name == '\0' || std::strchr(name, '=') != nullptr) {
        errno = EINVAL;
        return -1;
    }
    // _putenv_s with an empty value removes the variable.
    return _putenv_s(name, "") == 0 ? 0 : -1;
}

// 64 KiB pipe buffer. Binary mode passes bytes through without CR/LF translation.
extern "C" int pipe(int fds[2]) { return _pipe(fds, 64 * 1024, _O_BINARY); }

extern "C" char* mkdtemp(char* pattern) {
    size_t length = pattern ? std::strlen(pattern) : 0;
    // A null pattern, one shorter than six characters, or one not ending in six X fails with
    // EINVAL before anything in it is changed.
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Mixes the time, the process and the thread, so callers that start together are unlikely to
    // draw the same names.
    unsigned long seed = GetTickCount() ^ (GetCurrentProcessId() << 16) ^ GetCurrentThreadId();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        for (size_t i = length - 6; i < length; ++i) {
            // Linear congruential step; the bits from 16 upward pick one of the 36 characters.
            seed = seed * 1103515245UL + 12345UL;
            pattern[i] = kLetters[(seed >> 16) % (sizeof kLetters - 1)];
        }
        if (_mkdir(pattern) == 0) return pattern;
        // Only a name collision leads to another try; any other error stops at once. After 1000
        // collisions the call fails with EEXIST.
        if (errno != EEXIST) return nullptr;
    }
    errno = EEXIST;
    return nullptr;
}
