// Host utilities: the primary IPv4 address and the fully qualified host name.
#include "host1.h"

#include <cerrno>
#include <cstring>

#include "ras1.h"

namespace host1 {

std::string SelectAddress(const std::vector<kx3host::hostsys::Ipv4Interface>& interfaces) {
    const kx3host::hostsys::Ipv4Interface* chosen = nullptr;
    for (const auto& candidate : interfaces) {
        if (candidate.address.empty()) continue;
        if (candidate.loopback) {
            if (!chosen) chosen = &candidate;
        } else if (candidate.up) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen) return std::string();
    if (chosen->netmask.empty()) return chosen->address;
    return chosen->address + "<NM>" + chosen->netmask;
}

void CopyHostName(const std::string& name, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    // With size 8 and a 12-byte name, 8 bytes are copied and no terminator is written; with size
    // 20, the 12 bytes are followed by a terminator at index 12.
    size_t room = static_cast<size_t>(size);
    size_t length = name.size() < room ? name.size() : room;
    std::memcpy(buffer, name.data(), length);
    if (length < room) buffer[length] = '\0';
}

}  // namespace host1

const char* HOST1_GetAddress() {
    // Worked out once for the process; the static's initialisation is
    // thread-safe, and the text lives as long as the process.
    static const std::string address = [] {
        static RAS1_EPB epb("host1", "HOST1_GetAddress");
        std::vector<kx3host::hostsys::Ipv4Interface> interfaces;
        if (!kx3host::hostsys::ListIpv4Interfaces(&interfaces)) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: the network interfaces cannot be listed: %s\n",
                            std::strerror(errno));
            return std::string();
        }
        std::string text = host1::SelectAddress(interfaces);
        if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
            RAS1_Printf(epb, __LINE__, "Host address: \"%s\".\n", text.c_str());
        return text;
    }();
    // A failed listing also leaves the static empty, so every later call returns null without
    // listing again.
    return address.empty() ? nullptr : address.c_str();
}

void DetermineLocalHost(char* buffer, int size) {
    static RAS1_EPB epb("host1", "DetermineLocalHost");
    unsigned level = RAS1_Sync(epb);
    if (!buffer || size <= 0) return;
    std::string name;
    if (!kx3host::hostsys::LocalHostName(&name)) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: the host name is unknown.\n");
        // The caller's buffer is left exactly as it was.
        return;
    }
    std::string canonical;
    // When the resolver has no canonical form, the short name the system reported is written
    // instead.
    if (kx3host::hostsys::CanonicalHostName(name, &canonical)) name = canonical;
    host1::CopyHostName(name, buffer, size);
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Local host: \"%s\".\n", name.c_str());
}
