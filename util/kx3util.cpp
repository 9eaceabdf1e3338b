// Fixed-width text, key copies, timestamps and the per-thread tokenizer.
#include "util/kx3util.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>

#include "base/kx3build.h"
#include "bss1.h"
#include "ras1.h"

namespace {
constexpr const char* kUnit = "kx3util";
constexpr int kTokenizerSlots = 256;

struct SaveSlot {
    char* savePtr;
    unsigned long threadId;  // 0: free
};

SaveSlot arrayOfSavePtr[kTokenizerSlots];
// Claims and releases of slots come from several request threads at once.
std::mutex g_slotMutex;
}  // namespace

void TimeSince70ToTremac(long seconds, char* out) {
    time_t t = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) {
        std::memset(out, '0', 16);
        return;
    }
    // Years from 2900 on would need four digits; keep the three low ones so
    // the field never grows past 16 bytes. Years before 1900 print as the
    // format gives them, "-01" to "-99"; those before 1801 would need four
    // characters and are held at "-99".
    int years = local.tm_year >= 0 ? local.tm_year % 1000 : std::max(local.tm_year, -99);
    char text[32];
    std::snprintf(text, sizeof text, "%03d", years);
    std::strftime(text + 3, sizeof text - 3, "%m%d%H%M%S000", &local);
    std::memcpy(out, text, 16);
}

void KX3_CopyPad(char* dest, unsigned width, const char* src) {
    if (src == nullptr) src = "";  // a missing value is an empty field, not a crash
    size_t n = std::strlen(src);
    if (n >= width) {
        std::strncpy(dest, src, width);
        return;
    }
    std::memcpy(dest, src, n);
    std::memset(dest + n, ' ', width - n);
}

void KX3_CopyPad(char* dest, unsigned width, const char* src, int srcLength) {
    if (src == nullptr) {
        src = "";
        srcLength = 0;
    }
    if (static_cast<unsigned>(srcLength) >= width) {
        std::strncpy(dest, src, width);
        return;
    }
    std::strncpy(dest, src, static_cast<size_t>(srcLength));
    std::memset(dest + srcLength, ' ', width - static_cast<unsigned>(srcLength));
}

char* KX3_NewCopyNoPad(char* src, int length) {
    static RAS1_EPB epb(kUnit, "KX3_NewCopyNoPad", ctbld00);
    unsigned level = RAS1_Sync(epb);
    int n = (src != nullptr && length > 0) ? length : 0;
    while (n > 0 && src[n - 1] == ' ') --n;
    if (n == 0) {
        char* empty = static_cast<char*>(std::calloc(1, 1));
        if (!empty && (level & RAS1_LEVEL_ERROR)) RAS1_Printf(epb, __LINE__, "Error: allocating %d bytes", 1);
        return empty;
    }
    char* copy = static_cast<char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
    if (!copy) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: allocating %d bytes", n + 1);
        return nullptr;
    }
    std::memcpy(copy, src, static_cast<size_t>(n));
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "Exit: strWork @%p <%s> srcLen=%d", static_cast<void*>(copy), copy, n);
    return copy;
}

#ifndef _WIN32
// Windows: kx3strtok_win.cpp.
char* kx3_strtok(char* str, char* delimiters) {
    static RAS1_EPB epb(kUnit, "kx3_strtok", ctbld00);
    unsigned level = RAS1_Sync(epb);
    unsigned long threadId = BSS1_ThreadID();

    SaveSlot* slot = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_slotMutex);
        SaveSlot* freeSlot = nullptr;
        for (auto& s : arrayOfSavePtr) {
            if (s.threadId == threadId) {
                slot = &s;
                break;
            }
            if (!freeSlot && s.threadId == 0) freeSlot = &s;
        }
        if (!slot && freeSlot) {
            freeSlot->threadId = threadId;
            freeSlot->savePtr = nullptr;
            slot = freeSlot;
        }
    }
    if (!slot) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: No slots available in the arrayOfSavePtr");
        return nullptr;
    }

    // The slot is this thread's alone until released below.
    if (str != nullptr) {
        if (*str != '\0' && (level & RAS1_LEVEL_ROW))
            RAS1_Printf(epb, __LINE__, "Using threadID %d for input string <%s>", static_cast<int>(threadId), str);
        slot->savePtr = nullptr;
    }
    // Continuing with no string in progress (a fresh slot, or one asked again
    // after its end) has no tokens; strtok_r would dereference the null
    // position.
    char* token = nullptr;
    if (str != nullptr || slot->savePtr != nullptr) token = strtok_r(str, delimiters, &slot->savePtr);
    if (token) return token;

    std::lock_guard<std::mutex> lock(g_slotMutex);
    slot->savePtr = nullptr;
    slot->threadId = 0;
    return nullptr;
}
#endif
