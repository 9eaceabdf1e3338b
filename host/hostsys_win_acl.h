// The security descriptor the Windows key file is created with: its
// protected DACL has one entry, full control for the user running the
// program. Nothing is inherited from the directory, so no other account (not
// even Administrators or SYSTEM, unless the program runs as one of them) is
// granted access.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kx3host {
namespace hostsys {

class OwnerOnlyDescriptor {
public:
    // False with the system's reason in *error when it cannot be built.
    bool Build(std::string* error);
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
    PSECURITY_DESCRIPTOR descriptor() { return &descriptor_; }

private:
    static bool Fail(std::string* error);
    std::vector<unsigned char> user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace hostsys
}  // namespace kx3host
