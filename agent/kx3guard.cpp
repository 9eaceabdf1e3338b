// Start-up checks that protect the operator from two silent mistakes: a key
// file others can read, and two agents sharing one working directory (they
// would append to the same message and trace files).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "agent/kx3build.h"
#include "agent/kx3startup.h"
#include "cry.h"
#include "ras1.h"

namespace {

constexpr const char* kUnit = "kx3main";

}  // namespace

const char* const kx3LockFileName = "./kx3agent.lock";

void kx3CheckKeyFile() {
    static RAS1_EPB epb(kUnit, "kx3CheckKeyFile", ctbld00);
    const std::string path = cry::KeyFilePath();
    struct stat info;
    // A missing or malformed key file is the cipher's to report.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && (RAS1_Sync(epb) & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__,
                    "Error: key file \"%s\" has mode %04o: others may read the key of the stored passwords; "
                    "make it 0600.\n",
                    path.c_str(), static_cast<unsigned>(info.st_mode & 07777));
}

bool kx3LockWorkingDirectory() {
    static RAS1_EPB epb(kUnit, "kx3LockWorkingDirectory", ctbld00);
    const unsigned level = RAS1_Sync(epb);
    int fd = open(kx3LockFileName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (fd < 0) {
        // Not fatal: the agent can still serve; the operator learns why a
        // second agent here would not be refused.
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: cannot open lock file \"%s\": %s; a second agent in this directory "
                        "would not be refused.\n", kx3LockFileName, std::strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error == EWOULDBLOCK) {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: another agent runs in this working directory: lock file \"%s\" "
                            "is held.  Ending process.\n", kx3LockFileName);
            close(fd);
            return false;
        }
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: cannot lock \"%s\": %s; a second agent in this directory would not "
                        "be refused.\n", kx3LockFileName, std::strerror(error));
        close(fd);
        return true;
    }
    // The holder's process id, for the operator; the lock, not the text,
    // is what counts. The descriptor stays open: the lock ends with the process.
    char pid[32];
    int length = std::snprintf(pid, sizeof pid, "%ld\n", static_cast<long>(getpid()));
    if (ftruncate(fd, 0) == 0 && write(fd, pid, static_cast<size_t>(length)) != length && (level & RAS1_LEVEL_DETAIL))
        RAS1_Printf(epb, __LINE__, "Cannot write the process id into \"%s\".\n", kx3LockFileName);
    return true;
}
