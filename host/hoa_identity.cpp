// What the agent tells the framework about itself: product version, host
// name, node type, subsystem, affinities, and the origin node name built
// from them.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "hoa.h"
#include "hoa_internal.h"
#include "hoa_products.h"
#include "platform.h"
#include "ras1.h"

namespace {

// The origin node holds at most 32 characters plus the terminator; a longer "host:type" is cut off
// by snprintf.
constexpr size_t kOriginnodeWidth = 32;

// Guards the four identity values below; g_originnode is guarded by the once flag instead.
std::mutex g_identityMutex;
std::string g_hostname;
std::string g_nodeType;
std::string g_subsystemId;
std::vector<std::string> g_affinities;

std::once_flag g_originnodeOnce;
char g_originnode[kOriginnodeWidth + 1];

}  // namespace

// Returns 0 with the version copied, 1 on any failure; once the buffer is usable it is emptied
// first, so a failure leaves "".
int HOA_SetVersionUsingProduct(const char* product, char* buffer, int size) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "HOA_SetVersionUsingProduct");
    if (!buffer || size <= 0) return 1;
    buffer[0] = '\0';
    if (!product) return 1;
    // The first entry whose product matches exactly, case included, is taken.
    for (const HoaProductVersion& entry : kHoaProductVersions) {
        if (std::strcmp(entry.product, product) != 0) continue;
        size_t length = std::strlen(entry.version);
        // The terminator needs room too: a version of 8 characters needs a size of at least 9.
        if (length + 1 > static_cast<size_t>(size)) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: version \"%s\" does not fit in %d bytes.\n", entry.version, size);
            return 1;
        }
        std::memcpy(buffer, entry.version, length + 1);
        return 0;
    }
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: unknown product \"%s\".\n", product);
    return 1;
}

// A null id stores the empty text.
void HOA_SetSubsystemId(const char* id) {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    g_subsystemId = id ? id : "";
}

void HOA_SetNodeType(const char* type) {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    g_nodeType = type ? type : "";
}

// A host name set after the first HOA_GetOriginnode no longer changes the origin node; the same
// holds for the node type.
void HOA_SetHostname(const char* hostname) {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    g_hostname = hostname ? hostname : "";
}

// Affinities accumulate in call order, duplicates included; a null one is ignored.
void HOA_SetAffinity(const char* affinity) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "HOA_SetAffinity");
    if (!affinity) return;
    {
        std::lock_guard<std::mutex> lock(g_identityMutex);
        g_affinities.emplace_back(affinity);
    }
    // Traced after the lock is released.
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Affinity %s set.\n", affinity);
}

// Fixed at the first call, so every row of every table carries the same
// name; a host name not yet set is the system's node name up to its first '.'.
const char* HOA_GetOriginnode() {
    // Concurrent first callers wait for the one that runs the lambda; later calls return the
    // stored text.
    std::call_once(g_originnodeOnce, [] {
        std::lock_guard<std::mutex> lock(g_identityMutex);
        std::string host = g_hostname;
        if (host.empty()) {
            host = kx3host::platform::NodeName();
            // "a.b.c" gives "a"; a name without '.' is kept whole, since substr up to npos takes
            // everything.
            host = host.substr(0, host.find('.'));
        }
        // Host "srv1" with node type "LZ" gives "srv1:LZ"; an unset node type gives "srv1:".
        std::snprintf(g_originnode, sizeof g_originnode, "%s:%s", host.c_str(), g_nodeType.c_str());
    });
    return g_originnode;
}

namespace hoa {

// Each getter returns a copy taken under the lock.
std::vector<std::string> Affinities() {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    return g_affinities;
}

std::string Hostname() {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    return g_hostname;
}

std::string NodeType() {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    return g_nodeType;
}

std::string SubsystemId() {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    return g_subsystemId;
}

namespace internal {

// Only the affinities are cleared; the other identity values and a fixed origin node stay.
void ClearAffinities() {
    std::lock_guard<std::mutex> lock(g_identityMutex);
    g_affinities.clear();
}

}  // namespace internal
}  // namespace hoa
