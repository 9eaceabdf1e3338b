// Host utilities of the security and host library.
#pragma once

#include <string>
#include <vector>

#include "hostsys.h"

// The host's primary network address as text, followed by "<NM>" and the
// network mask when the mask is known; null when no address can be found.
// The text stays valid for the life of the process.
const char* HOST1_GetAddress();

// Writes the host's fully qualified name into buffer (blank-filled by the
// caller) over at most size bytes; the name is terminated when it fits.
void DetermineLocalHost(char* buffer, int size);

namespace host1 {

// The text HOST1_GetAddress reports for these interfaces: the first one that
// is up and not loopback, else the first loopback one, as
// "a.b.c.d<NM>m.m.m.m" ("a.b.c.d" when the mask is unknown); empty when none.
std::string SelectAddress(const std::vector<kx3host::hostsys::Ipv4Interface>& interfaces);

// Copies name into buffer over at most size bytes, terminated only when it
// fits; bytes after the name are left as they were.
void CopyHostName(const std::string& name, char* buffer, int size);

}  // namespace host1
