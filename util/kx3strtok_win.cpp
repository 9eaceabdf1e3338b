// kx3_strtok on Windows: the runtime's strtok already keeps its position per
// thread, so there is no slot table and never a lack of slots.
#include <cstring>

#include "base/kx3build.h"
#include "ras1.h"
#include "util/kx3util.h"

namespace {
// Whether this thread has a string in progress: strtok continued on a thread
// that never began one would read through a null position.
thread_local bool t_inProgress = false;
}  // namespace

char* kx3_strtok(char* str, char* delimiters) {
    static RAS1_EPB epb("kx3util", "kx3_strtok", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (str == nullptr && !t_inProgress) return nullptr;
    char* token = std::strtok(str, delimiters);
    t_inProgress = token != nullptr;
    if (token != nullptr && (level & RAS1_LEVEL_ROW)) RAS1_Printf(epb, __LINE__, "Returning tok <%s>", token);
    return token;
}
