// Windows implementation of the security and host library's system seam.
#include "hostsys.h"
#include "hostsys_win_acl.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <iphlpapi.h>
#include <sddl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace kx3host {
namespace hostsys {
namespace {

// Trailing line breaks, spaces and periods are trimmed so the text fits inside a sentence, as in
// "Access is denied.\r\n" becoming "Access is denied"; with no system text the error code is given
// as a number.
std::string OsError(DWORD error) {
    char text[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.'))
        text[--n] = '\0';
    if (n == 0) return "system error " + std::to_string(error);
    return text;
}

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    // Both null and INVALID_HANDLE_VALUE count as no handle, because CreateFile signals failure
    // with the latter.
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    bool close() {
        HANDLE h = h_;
        // Cleared before closing so the destructor never closes the handle again.
        h_ = nullptr;
        return h == nullptr || h == INVALID_HANDLE_VALUE || CloseHandle(h);
    }

private:
    HANDLE h_;
};

bool WriteAll(HANDLE file, const unsigned char* data, size_t size) {
    while (size > 0) {
        // WriteFile takes a DWORD count, so data goes in pieces of at most 1 MiB; 2.5 MiB takes
        // three calls of 1 MiB, 1 MiB and 0.5 MiB.
        DWORD chunk = size > 0x100000 ? 0x100000 : static_cast<DWORD>(size);
        DWORD written = 0;
        // Zero bytes written is treated as a failure so the loop cannot spin.
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

void StartWinsock() {
    static std::once_flag once;
    // call_once starts Winsock once per process, however many threads ask, before getaddrinfo is
    // used.
    std::call_once(once, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);  // a failure shows in the calls that need it
    });
}

std::string Dotted(const in_addr& address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, const_cast<in_addr*>(&address), text, sizeof text)) return std::string();
    return text;
}

}  // namespace

// The SID points into user_, and the descriptor points at both acl_ and that SID, so the object
// must outlive every use of attributes().
bool OwnerOnlyDescriptor::Build(std::string* error) {
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return Fail(error);
    Handle token(rawToken);
    DWORD needed = 0;
    // The first call with no buffer only reports the size it needs.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed);
    // No size reported means the first call failed for a reason other than a short buffer.
    if (needed == 0) return Fail(error);
    user_.resize(needed);
    if (!GetTokenInformation(token.get(), TokenUser, user_.data(), needed, &needed)) return Fail(error);
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;

    // Room for an ACL header and one allow entry carrying the current user's SID.
    DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    acl_.resize(aclSize);
    PACL acl = reinterpret_cast<PACL>(acl_.data());
    // SE_DACL_PROTECTED stops entries inherited from the parent directory from being added, so
    // only the owner has access.
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return Fail(error);
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    return true;
}

bool OwnerOnlyDescriptor::Fail(std::string* error) {
    *error = OsError(GetLastError());
    return false;
}

CreateResult CreateExclusiveFile(const std::string& path, const unsigned char* data, size_t size,
                                 std::string* error) {
    OwnerOnlyDescriptor security;
    if (!security.Build(error)) return CreateResult::Failed;
    // Written to a private temporary file first, then renamed without
    // replacing: a reader never sees a half-written file and an existing
    // file is never replaced.
    std::string temporary;
    HANDLE raw = INVALID_HANDLE_VALUE;
    // Each name joins the process id, the tick count and the attempt number; CREATE_NEW fails with
    // ERROR_FILE_EXISTS on a collision, which moves on to the next name, while any other error
    // ends the search at once.
    for (unsigned attempt = 0; attempt < 100 && raw == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = path + ".tmp." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(GetTickCount()) +
                    "." + std::to_string(attempt);
        // Share mode 0 keeps any other opener out while the content is written.
        raw = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, security.attributes(), CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (raw == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (raw == INVALID_HANDLE_VALUE) {
        *error = OsError(GetLastError());
        return CreateResult::Failed;
    }
    Handle file(raw);
    struct Remover {
        const std::string& name;
        // Runs on every return; after a successful move the temporary name no longer exists and
        // there is nothing to delete.
        ~Remover() { DeleteFileA(name.c_str()); }
    } removeTemporary{temporary};

    // The handle is closed before the move because it was opened with no sharing.
    if (!WriteAll(file.get(), data, size) || !FlushFileBuffers(file.get()) || !file.close()) {
        *error = OsError(GetLastError());
        return CreateResult::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails when path already exists;
    // MOVEFILE_WRITE_THROUGH returns only once the move is flushed to disk.
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        DWORD reason = GetLastError();
        if (reason == ERROR_ALREADY_EXISTS || reason == ERROR_FILE_EXISTS) return CreateResult::AlreadyExists;
        *error = OsError(reason);
        return CreateResult::Failed;
    }
    return CreateResult::Created;
}

bool ReadExactFile(const std::string& path, unsigned char* data, size_t size, std::string* error) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *error = OsError(GetLastError());
        return false;
    }
    // Directories and devices are rejected before any handle is opened.
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
        *error = "not a regular file";
        return false;
    }
    // FILE_SHARE_READ lets other readers in while denying writers during the read.
    Handle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        *error = OsError(GetLastError());
        return false;
    }
    // Rejects handles that are not disk files, such as pipes or consoles.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        *error = "not a regular file";
        return false;
    }
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file.get(), &length)) {
        *error = OsError(GetLastError());
        return false;
    }
    if (length.QuadPart < 0 || static_cast<unsigned long long>(length.QuadPart) != size) {
        *error = "holds " + std::to_string(static_cast<long long>(length.QuadPart)) + " bytes, expected " +
                 std::to_string(size);
        return false;
    }
    size_t done = 0;
    while (done < size) {
        // ReadFile also takes a DWORD count, so the file is read in pieces of at most 1 MiB.
        DWORD chunk = size - done > 0x100000 ? 0x100000 : static_cast<DWORD>(size - done);
        DWORD n = 0;
        if (!ReadFile(file.get(), data + done, chunk, &n, nullptr) || n == 0) {
            *error = n == 0 ? "shorter than its size" : OsError(GetLastError());
            std::memset(data, 0, size);
            return false;
        }
        done += n;
    }
    return true;
}

bool ListIpv4Interfaces(std::vector<Ipv4Interface>* interfaces) {
    ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    ULONG length = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG rc = ERROR_BUFFER_OVERFLOW;
    // On ERROR_BUFFER_OVERFLOW the call writes the needed size into length, and the buffer is
    // regrown; four attempts allow for adapters added between calls.
    for (int attempt = 0; attempt < 4 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(length);
        rc = GetAdaptersAddresses(AF_INET, flags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()),
                                  &length);
    }
    if (rc != NO_ERROR && rc != ERROR_NO_DATA) return false;
    interfaces->clear();
    // ERROR_NO_DATA means no adapters, which is a success with an empty list.
    if (rc == ERROR_NO_DATA) return true;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET) continue;
            Ipv4Interface item;
            item.address = Dotted(reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
            if (item.address.empty()) continue;
            ULONG mask = 0;
            if (unicast->OnLinkPrefixLength <= 32 && ConvertLengthToIpv4Mask(unicast->OnLinkPrefixLength, &mask) == NO_ERROR) {
                in_addr maskAddress;
                maskAddress.s_addr = mask;
                item.netmask = Dotted(maskAddress);
            }
            item.up = adapter->OperStatus == IfOperStatusUp;
            item.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            interfaces->push_back(std::move(item));
        }
    }
    return true;
}

bool LocalHostName(std::string* name) {
    // size is in and out: the buffer size going in, the length written coming out.
    char buffer[256] = {};
    DWORD size = sizeof buffer;
    if (!GetComputerNameExA(ComputerNameDnsHostname, buffer, &size) || buffer[0] == '\0') return false;
    *name = buffer;
    return true;
}

bool CanonicalHostName(const std::string& name, std::string* canonical) {
    StartWinsock();
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    struct addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
    // The deleter type carries WSAAPI so it matches freeaddrinfo's calling convention.
    std::unique_ptr<struct addrinfo, void(WSAAPI*)(struct addrinfo*)> owner(result, freeaddrinfo);
    if (!result->ai_canonname || result->ai_canonname[0] == '\0') return false;
    *canonical = result->ai_canonname;
    return true;
}

}  // namespace hostsys
}  // namespace kx3host
