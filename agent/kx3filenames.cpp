// The message file and history file names: relative to the working
// directory on Linux, in the executable's directory on Windows.
#include <string>

#include "base/kx3build.h"
#include "agent/kx3platform.h"
#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "bss1.h"
#include "ras1.h"
#include "ras1_flow.h"

namespace {

// Writes "./<name>" (Windows: "<executable's directory>\<name>") into a
// path setting. Even a name that starts with '/' gets the prefix, so the file
// always lies below that directory. A name too long for the field is cut and
// traced under variable.
void setRelativePath(char* setting, const char* name, const char* variable) {
    std::string path = kx3FileDirectory() + name;
    kx3CopySetting(setting, kx3FileNameSize, path.c_str(), variable);
}

}  // namespace

void prepareMsgFileName() {
    static RAS1_EPB epb("kx3main", "prepareMsgFileName", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // An empty variable counts as unset: "./" names no file.
    const char* name = BSS1_GetEnv("KX3_MSG_FILE_NAME", 0);
    if (name == nullptr || *name == '\0') name = "kx3msg.log";
    setRelativePath(KX3_MsgFileName, name, "KX3_MSG_FILE_NAME");
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "KX3_MsgFileName<%s>", KX3_MsgFileName);
}

void prepareHistFileName() {
    static RAS1_EPB epb("kx3main", "prepareHistFileName", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    setRelativePath(KX3_InstanceHistDataFile, "instagg.dat", "KX3_InstanceHistDataFile");
    setRelativePath(KX3_AggregateHistDataFile, "aggragg.dat", "KX3_AggregateHistDataFile");
    if (level & RAS1_LEVEL_DETAIL) {
        RAS1_Printf(epb, __LINE__, "KX3_InstanceHistDataFile<%s>", KX3_InstanceHistDataFile);
        RAS1_Printf(epb, __LINE__, "KX3_AggregateHistDataFile<%s>", KX3_AggregateHistDataFile);
    }
}
