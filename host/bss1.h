// Runtime services of the host framework: environment, time, locks, thread ids
// and resource handles.
#pragma once

#include <ctime>
#include <mutex>

// Value of an environment variable, or defaultValue when it is unset.
const char* BSS1_GetEnv(const char* name, const char* defaultValue);

// Wall-clock time (seconds and nanoseconds since 1970).
void BSS1_GetTime(struct timespec* now);

// A lock of the runtime services.
struct BSS1_Lock {
    std::mutex mutex;
};
void BSS1_GetLock(BSS1_Lock* lock);
void BSS1_ReleaseLock(BSS1_Lock* lock);

// A number identifying the calling thread, never 0.
unsigned long BSS1_ThreadID();

// Releases a hold on a resource handle taken with cthoa::UseHandle.
void RES1_Drop(unsigned long handle);
