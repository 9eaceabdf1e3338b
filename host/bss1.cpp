// Runtime services: environment, clock, locks, thread ids.
#include "bss1.h"

#include <cstdlib>

#include "platform.h"

// A null name skips getenv and yields defaultValue, which may itself be null.
const char* BSS1_GetEnv(const char* name, const char* defaultValue) {
    if (!name) return defaultValue;
    const char* value = std::getenv(name);
    return value ? value : defaultValue;
}

// Does nothing when now is null; CLOCK_REALTIME follows changes made to the system clock.
void BSS1_GetTime(struct timespec* now) {
    if (now) clock_gettime(CLOCK_REALTIME, now);
}

void BSS1_GetLock(BSS1_Lock* lock) {
    if (lock) lock->mutex.lock();
}

void BSS1_ReleaseLock(BSS1_Lock* lock) {
    if (lock) lock->mutex.unlock();
}

unsigned long BSS1_ThreadID() {
    return kx3host::platform::CurrentThreadId();
}
