// Start-up checks that protect the operator from two silent mistakes: a key
// file others can read, and two agents sharing one working directory (they
// would append to the same message and trace files).
#include <string>

#include "base/kx3build.h"
#include "agent/kx3startup.h"
#include "cry.h"
#include "platform.h"
#include "ras1.h"

namespace {

constexpr const char* kUnit = "kx3main";

}  // namespace

const char* const kx3LockFileName = "./kx3agent.lock";

void kx3CheckKeyFile() {
    static RAS1_EPB epb(kUnit, "kx3CheckKeyFile", ctbld00);
    const std::string path = cry::KeyFilePath();
    unsigned mode = 0;
    // A missing or malformed key file is the cipher's to report.
    if (kx3host::platform::OthersMayAccess(path.c_str(), &mode) && (RAS1_Sync(epb) & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__,
                    "Error: key file \"%s\" has mode %04o: others may read the key of the stored passwords; "
                    "make it 0600.\n",
                    path.c_str(), mode);
}

bool kx3LockWorkingDirectory() {
    static RAS1_EPB epb(kUnit, "kx3LockWorkingDirectory", ctbld00);
    const unsigned level = RAS1_Sync(epb);
    std::string error;
    switch (kx3host::platform::LockForProcess(kx3LockFileName, &error)) {
        case kx3host::platform::ProcessLock::Locked:
            return true;
        case kx3host::platform::ProcessLock::HeldByAnother:
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: another agent runs in this working directory: lock file \"%s\" "
                            "is held.  Ending process.\n", kx3LockFileName);
            return false;
        case kx3host::platform::ProcessLock::Failed:
            break;
    }
    // Not fatal: the agent can still serve; the operator learns why a
    // second agent here would not be refused.
    if (level & RAS1_LEVEL_ERROR)
        RAS1_Printf(epb, __LINE__, "Error: cannot lock \"%s\": %s; a second agent in this directory would not "
                    "be refused.\n", kx3LockFileName, error.c_str());
    return true;
}
