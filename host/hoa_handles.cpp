// Resource handles of row objects. A pinned handle keeps its row object
// alive: closing a request waits until every pin has been dropped.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "bss1.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace {

std::atomic<unsigned long> g_nextHandle{1};
std::mutex g_pinMutex;
std::condition_variable g_unpinned;
std::unordered_map<unsigned long, unsigned> g_pins;  // handle -> holds

}  // namespace

namespace hoa {
namespace internal {

unsigned long NewHandle() {
    unsigned long handle = g_nextHandle.fetch_add(1);
    // Handles are unsigned 32-bit in the row object; 0 is never handed out.
    if (static_cast<unsigned>(handle) == 0) handle = g_nextHandle.fetch_add(1);
    return static_cast<unsigned>(handle);
}

void PinHandle(unsigned long handle) {
    std::lock_guard<std::mutex> lock(g_pinMutex);
    ++g_pins[handle];
}

int PinCount(unsigned long handle) {
    std::lock_guard<std::mutex> lock(g_pinMutex);
    auto it = g_pins.find(handle);
    return it == g_pins.end() ? 0 : it->second;
}

void WaitUntilUnpinned(unsigned long handle) {
    std::unique_lock<std::mutex> lock(g_pinMutex);
    g_unpinned.wait(lock, [handle] { return g_pins.find(handle) == g_pins.end(); });
}

}  // namespace internal
}  // namespace hoa

void RES1_Drop(unsigned long handle) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "RES1_Drop");
    {
        std::lock_guard<std::mutex> lock(g_pinMutex);
        auto it = g_pins.find(handle);
        if (it != g_pins.end()) {
            if (--it->second == 0) g_pins.erase(it);
            g_unpinned.notify_all();
            return;
        }
    }
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
        RAS1_Printf(epb, __LINE__, "Error: handle %lu dropped but not held.\n", handle);
}

void cthoa::UseHandle(unsigned long handle) { hoa::internal::PinHandle(handle); }
