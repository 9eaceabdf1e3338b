// Collector of the PCYAGTSTAT table: the status of each agent of one policy,
// one row per result row of DBLevelThree.
#include "collectors/kx3asagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtstat)
KX3_COLLECTOR_LIFETIME(pcyagtstat)

namespace {

using Agent = kx3_pcyagtstat_agent;
using Record = kx3_pcyagtstat_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID"};

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> PolicyIdKey <%s> ",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId));
    return true;
}

// A failed setFilters ends the sample.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    return bridge.setFilters(static_cast<const Agent&>(row).Key(Agent::PolicyId));
}

// PCYID comes from the result, not from the key.
constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_TEXT_CELL(pcyid, 1),
    KX3_TEXT_CELL(relmapid, 2),
    KX3_TEXT_CELL(agtid, 3),
    KX3_TEXT_CELL(pcyname, 4),
    KX3_TEXT_CELL(trnstat, 5),
    KX3_TEXT_CELL(trnstatdsp, 6),
    KX3_TEXT_CELL(pcytype, 7),
    KX3_TEXT_CELL(agtname, 8),
    KX3_TEXT_CELL(agtavastat, 9),
    KX3_TEXT_CELL(agtavadisp, 10),
    KX3_TEXT_CELL(tmlastevt, 11),
    KX3_TEXT_CELL(threshold, 12),
    KX3_TEXT_CELL(tmlastupld, 13),
    KX3_TEXT_CELL(avastdisp, 24),
    KX3_TEXT_CELL(avastatus, 25),
    KX3_INT_CELL(avgresptim, 14),
    KX3_INT_CELL(maxresptim, 15),
    KX3_INT_CELL(minresptim, 16),
    KX3_INT_CELL(perfvltnev, 17),
    KX3_INT_CELL(avavioevts, 18),
    KX3_INT_CELL(totaltrans, 19),
    KX3_INT_CELL(perfvltn, 20),
    KX3_INT_CELL(avavioltns, 21),
    KX3_INT_CELL(duration, 22),
    KX3_INT_CELL(numhrs, 23),
    KX3_INT_CELL(pcttranava, 26),
    KX3_INT_CELL(pctthrvl, 27),
};

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelThree",
    SetUp,
    kx3frame::kNoBridgeKeyedText,
    Ready,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    kx3_KeyOf<Agent>,
    0,        // one row per result row
    nullptr,  // nothing derived
    false,    // rows not traced
    true,     // counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(pcyagtstat, kKeyColumns, (void)0)

void kx3_pcyagtstat_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtstat_base, Record>(*this, kRequest, epbTakeSample);
}
