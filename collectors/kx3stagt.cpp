// Collector of the PCYSTATUS table: the status of the policies of one policy
// group, one row per result row of DBLevelTwo.
#include "collectors/kx3stagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3policyrow.h"

KX3_COLLECTOR_TRACE_POINTS(pcystatus)
KX3_COLLECTOR_LIFETIME(pcystatus)

namespace {

using Agent = kx3_pcystatus_agent;
using Record = kx3_pcystatus_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID"};

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> ", self.Key(Agent::PolicyGroupName),
                    self.Key(Agent::PolicyGroupId));
    return true;
}

// A failed setFilters ends the sample.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    return bridge.setFilters(static_cast<const Agent&>(row).Key(Agent::PolicyGroupId));
}

constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_TEXT_CELL(pcyid, 1),
    KX3_TEXT_CELL(pcyname, 2),
    KX3_TEXT_CELL(status, 3),
    KX3_TEXT_CELL(statusdisp, 4),
    KX3_TEXT_CELL(pcytype, 5),
    KX3_TEXT_CELL(agtgrp, 6),
    KX3_TEXT_CELL(tmlastevt, 7),
    KX3_TEXT_CELL(threshold, 8),
    KX3_TEXT_CELL(tmlastupld, 9),
    KX3_TEXT_CELL(avastdisp, 23),
    KX3_TEXT_CELL(avastatus, 24),
    KX3_INT_CELL(numagts, 10),
    KX3_INT_CELL(agtava, 11),
    KX3_INT_CELL(avgresptim, 12),
    KX3_INT_CELL(maxresptim, 13),
    KX3_INT_CELL(minresptim, 14),
    KX3_INT_CELL(perfvltnev, 15),
    KX3_INT_CELL(avavioevts, 16),
    KX3_INT_CELL(totaltrans, 17),
    KX3_INT_CELL(perfvltn, 18),
    KX3_INT_CELL(avavioltns, 19),
    KX3_INT_CELL(duration, 20),
    KX3_INT_CELL(numhrs, 21),
    KX3_INT_CELL(agton, 22),
    KX3_INT_CELL(pcttranava, 25),
    KX3_INT_CELL(pctthrvl, 26),
};

void FinishRow(cthoa& /*row*/, SimpleJNI& /*bridge*/, char* record, int /*index*/) {
    Record& data = *reinterpret_cast<Record*>(record);
    data.agtunava = kx3_AgentsUnavailable(data.agtava);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelTwo",
    SetUp,
    kx3frame::kNoBridgeText,
    Ready,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    kx3_KeyOf<Agent>,
    0,  // one row per result row
    FinishRow,
    false,  // rows not traced
    true,   // counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(pcystatus, kKeyColumns, (void)0)

void kx3_pcystatus_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcystatus_base, Record>(*this, kRequest, epbTakeSample);
}
