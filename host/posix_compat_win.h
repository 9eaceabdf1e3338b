// The few POSIX calls the shared sources use that the Windows runtime lacks,
// given to every source of the Windows build (forced include), so that the
// shared sources need no platform branches for them.
#pragma once

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#else
#include <stddef.h>
#endif

// Zeroes memory in a way the compiler may not drop (SecureZeroMemory).
void explicit_bzero(void* buffer, size_t size);

// setenv and unsetenv on the runtime's environment (which also sets the
// process's); 0 on success, -1 with errno otherwise. The runtime cannot
// hold an empty value: setting one removes the variable.
int setenv(const char* name, const char* value, int overwrite);
int unsetenv(const char* name);

// An anonymous pipe in binary mode: fds[0] reads, fds[1] writes.
int pipe(int fds[2]);

// Replaces the trailing XXXXXX of pattern and creates that directory;
// pattern on success, null otherwise.
char* mkdtemp(char* pattern);

#ifdef __cplusplus
}
#endif
