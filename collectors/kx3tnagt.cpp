// Collector of the TRANNAME table: the transactions of one agent under one
// policy, with their figures, one row per result row of DBLevelFour.
#include "collectors/kx3tnagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(tranname)
KX3_COLLECTOR_LIFETIME(tranname)

namespace {

using Agent = kx3_tranname_agent;
using Record = kx3_tranname_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID", "AGTID"};

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> PolicyIdKey <%s> AgentIdKey <%s> ",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId),
                    self.Key(Agent::AgentId));
    return true;
}

// A failed setFilters ends the sample.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    return bridge.setFilters(self.Key(Agent::PolicyId), self.Key(Agent::AgentId));
}

constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(agtid, Agent::AgentId),
    KX3_TEXT_CELL(relmapid, 14),
    KX3_TEXT_CELL(agtname, 16),
    KX3_TEXT_CELL(uname, 17),
    KX3_TEXT_CELL(appname, 18),
    KX3_TEXT_CELL(appprop, 19),
    KX3_TEXT_CELL(traname, 20),
    KX3_TEXT_CELL(tranprop, 21),
    KX3_TEXT_CELL(pcyname, 23),
    KX3_TEXT_CELL(trnstat, 24),
    KX3_TEXT_CELL(trnstatdsp, 25),
    KX3_TEXT_CELL(avastdisp, 26),
    KX3_TEXT_CELL(avastatus, 27),
    KX3_TEXT_CELL(agtavastat, 28),
    KX3_TEXT_CELL(agtavadisp, 29),
    KX3_TEXT_CELL(tmlastevt, 30),
    KX3_TEXT_CELL(threshold, 31),
    KX3_TEXT_CELL(trnum, 32),
    KX3_INT_CELL(duration, 1),
    KX3_INT_CELL(numhrs, 2),
    KX3_INT_CELL(avgresptim, 3),
    KX3_INT_CELL(maxresptim, 4),
    KX3_INT_CELL(minresptim, 5),
    KX3_INT_CELL(totaltrans, 6),
    KX3_INT_CELL(perfvltn, 7),
    KX3_INT_CELL(pctthrvl, 8),
    KX3_INT_CELL(avavioltns, 9),
    KX3_INT_CELL(pcttranava, 10),
    KX3_INT_CELL(transuc, 11),
    KX3_INT_CELL(tranfai, 12),
    KX3_INT_CELL(tranabo, 13),
};

// The plain keyed frame: every row traced as "Database call returns rows.".
const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelFour",
    SetUp,
    kx3frame::kNoBridgeKeyedText,
    Ready,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    kx3_KeyOf<Agent>,
    0,        // one row per result row
    nullptr,  // nothing derived
    true,     // rows traced
    true,     // counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(tranname, kKeyColumns, (void)0)

void kx3_tranname_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_tranname_base, Record>(*this, kRequest, epbTakeSample);
}
