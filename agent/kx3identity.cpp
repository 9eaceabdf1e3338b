// The agent name, derived from the host's node name.
#include <algorithm>
#include <cstring>

#include "agent/kx3startup.h"

namespace {
constexpr size_t kMaxAgentNameLength = 24;
constexpr const char* kUnknownAgentName = "$UNKNOWN$";
}  // namespace

void kx3AgentNameFromNodeName(const char* nodeName, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    std::memset(out, 0, size);
    size_t length = 0;
    if (nodeName != nullptr) {
        const char* dot = std::strchr(nodeName, '.');
        length = dot ? static_cast<size_t>(dot - nodeName) : std::strlen(nodeName);
    }
    length = std::min({length, kMaxAgentNameLength, size - 1});
    // A node name that is empty before its first '.' names no agent; the
    // configuration file would be "_x3.cfg". Keep the unknown name instead.
    if (length == 0) {
        std::strncpy(out, kUnknownAgentName, size - 1);
        return;
    }
    std::memcpy(out, nodeName, length);
}
