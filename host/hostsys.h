// Operating-system calls of the security and host library (key file, host
// name, network interfaces), behind one seam so a Windows build can supply its
// own implementation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx3host {
namespace hostsys {

// Outcome of CreateExclusiveFile.
enum class CreateResult { Created, AlreadyExists, Failed };

// Creates path holding exactly size bytes, readable and writable by the owner
// only. The file appears complete or not at all; an existing file is never
// replaced. On Failed, *error holds the operating system's reason.
CreateResult CreateExclusiveFile(const std::string& path, const unsigned char* data, size_t size,
                                 std::string* error);

// Reads a regular file of exactly size bytes into data. On false, *error says
// why (missing, not a regular file, wrong size, read error) and data holds no
// part of the file.
bool ReadExactFile(const std::string& path, unsigned char* data, size_t size, std::string* error);

// One IPv4 interface address of the host.
struct Ipv4Interface {
    std::string address;  // dotted quad
    std::string netmask;  // dotted quad, empty when unknown
    bool up = false;
    bool loopback = false;
};

// The host's IPv4 interface addresses in the system's order; false when they
// cannot be listed.
bool ListIpv4Interfaces(std::vector<Ipv4Interface>* interfaces);

// The host's own name; false when the system cannot tell it.
bool LocalHostName(std::string* name);

// The canonical (fully qualified) form of name from the resolver; false when
// the resolver has none.
bool CanonicalHostName(const std::string& name, std::string* canonical);

}  // namespace hostsys
}  // namespace kx3host
