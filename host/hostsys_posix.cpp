// POSIX implementation of the security and host library's system seam.
#include "hostsys.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace kx3host {
namespace hostsys {
namespace {

// Callers pass errno straight after the failing call, before any other call can overwrite it.
std::string OsError(int err) { return std::strerror(err); }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
public:
    // Takes ownership of whatever open returned, including a negative value from a failed open,
    // which the destructor then skips.
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the outcome (close can report a late write error).
    bool close() {
        int fd = fd_;
        // The member is cleared before closing, so the destructor never closes the same descriptor
        // a second time, even when close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// write may accept fewer bytes than asked, so the loop advances by what was written; an
// interrupted call is retried, and any other error returns false with errno left for the caller.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "key" gives ".", "/key" gives "/", and "/a/b/key" gives "/a/b".
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a new directory entry durable; best effort, as not every file system
// supports syncing a directory.
void SyncDirectory(const std::string& dir) {
    // A directory that cannot be opened is skipped silently.
    FileDescriptor fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
}

// An absent address, such as an interface without a netmask, or a non-IPv4 one yields the empty
// string.
std::string Dotted(const struct sockaddr* address) {
    if (!address || address->sa_family != AF_INET) return std::string();
    const auto* in = reinterpret_cast<const struct sockaddr_in*>(address);
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) return std::string();
    return text;
}

// O_CREAT|O_EXCL creation for file systems that cannot link; a failed write
// removes the partial file again.
CreateResult CreateInPlace(const std::string& path, const unsigned char* data, size_t size,
                           std::string* error) {
    // O_EXCL makes open fail with EEXIST when path already exists, so an existing file is reported
    // and left alone.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (fd.get() < 0) {
        if (errno == EEXIST) return CreateResult::AlreadyExists;
        *error = OsError(errno);
        return CreateResult::Failed;
    }
    // fchmod sets the mode exactly whatever the umask did to it; the reason is taken from errno
    // before unlink can change it.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !WriteAll(fd.get(), data, size) ||
        ::fsync(fd.get()) != 0 || !fd.close()) {
        *error = OsError(errno);
        ::unlink(path.c_str());
        return CreateResult::Failed;
    }
    SyncDirectory(DirectoryOf(path));
    return CreateResult::Created;
}

}  // namespace

CreateResult CreateExclusiveFile(const std::string& path, const unsigned char* data, size_t size,
                                 std::string* error) {
    // The content is written to a private temporary file first and then
    // linked under its name: link() never replaces an existing file, and a
    // reader never sees a half-written one.
    std::string temporary = path + ".tmp.XXXXXX";
    // mkostemp rewrites the trailing XXXXXX of the template in place, so it needs a writable copy
    // including the terminator.
    std::unique_ptr<char[]> templateName(new char[temporary.size() + 1]);
    std::memcpy(templateName.get(), temporary.c_str(), temporary.size() + 1);
    FileDescriptor fd(::mkostemp(templateName.get(), O_CLOEXEC));
    if (fd.get() < 0) {
        *error = OsError(errno);
        return CreateResult::Failed;
    }
    // The generated name is copied back so the remover below deletes the file that was really
    // made.
    temporary = templateName.get();
    // Runs on every return: after a successful link it removes only the temporary name and the
    // data stays under path; after the in-place fallback it removes the unused temporary file.
    struct Unlinker {
        const std::string& name;
        ~Unlinker() { ::unlink(name.c_str()); }
    } removeTemporary{temporary};

    // fsync before linking puts the content on disk before the final name can point at it.
    if (::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0 || !WriteAll(fd.get(), data, size) ||
        ::fsync(fd.get()) != 0 || !fd.close()) {
        *error = OsError(errno);
        return CreateResult::Failed;
    }
    // link fails with EEXIST when path exists, which leaves that file untouched.
    if (::link(temporary.c_str(), path.c_str()) != 0) {
        if (errno == EEXIST) return CreateResult::AlreadyExists;
        // These three codes are taken to mean the file system has no hard links; any other failure
        // is reported as is.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) {
            *error = OsError(errno);
            return CreateResult::Failed;
        }
        // A file system without hard links: create the file in place.
        return CreateInPlace(path, data, size, error);
    }
    SyncDirectory(DirectoryOf(path));
    return CreateResult::Created;
}

bool ReadExactFile(const std::string& path, unsigned char* data, size_t size, std::string* error) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the checks below use fstat on
    // this descriptor, so they test the very file that is then read.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        *error = OsError(errno);
        return false;
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
        *error = OsError(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = "not a regular file";
        return false;
    }
    // A 32-byte expectation against a 33-byte file gives "holds 33 bytes, expected 32".
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) != size) {
        *error = "holds " + std::to_string(static_cast<long long>(info.st_size)) + " bytes, expected " +
                 std::to_string(size);
        return false;
    }
    size_t done = 0;
    // read may return fewer bytes than asked; an end of file before size bytes means the file
    // shrank after fstat.
    while (done < size) {
        ssize_t n = ::read(fd.get(), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = n < 0 ? OsError(errno) : "shorter than its size";
            // Zeroing the whole buffer keeps the promise that no part of the file remains on
            // failure.
            std::memset(data, 0, size);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ListIpv4Interfaces(std::vector<Ipv4Interface>* interfaces) {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    std::unique_ptr<struct ifaddrs, void (*)(struct ifaddrs*)> owner(list, ::freeifaddrs);
    // The vector is cleared only once listing has succeeded, so a failure leaves it untouched.
    interfaces->clear();
    for (const struct ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // Entries may carry no address at all, and only IPv4 ones are kept.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        Ipv4Interface item;
        item.address = Dotted(entry->ifa_addr);
        if (item.address.empty()) continue;
        item.netmask = Dotted(entry->ifa_netmask);
        item.up = (entry->ifa_flags & IFF_UP) != 0;
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        interfaces->push_back(std::move(item));
    }
    return true;
}

bool LocalHostName(std::string* name) {
    // gethostname gets one byte less than the buffer, so the last byte stays zero and the text is
    // terminated even when the name is cut short.
    char buffer[HOST_NAME_MAX + 2] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0') return false;
    *name = buffer;
    return true;
}

bool CanonicalHostName(const std::string& name, std::string* canonical) {
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    struct addrinfo* result = nullptr;
    // Only the first result's canonical name is used; the owner frees the whole list on each
    // return below.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result) return false;
    std::unique_ptr<struct addrinfo, void (*)(struct addrinfo*)> owner(result, ::freeaddrinfo);
    if (!result->ai_canonname || result->ai_canonname[0] == '\0') return false;
    *canonical = result->ai_canonname;
    return true;
}

}  // namespace hostsys
}  // namespace kx3host
