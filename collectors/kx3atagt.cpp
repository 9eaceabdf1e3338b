// Collector of the PCYAGTITOP table: the topology of one instance of a
// relation map, one row per result row of AppInstanceTopology.
#include "collectors/kx3atagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3policyrow.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtitop)
KX3_COLLECTOR_LIFETIME(pcyagtitop)

namespace {

using Agent = kx3_pcyagtitop_agent;
using Record = kx3_pcyagtitop_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID", "RELMAPID", "INSTROOTID"};

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__,
                    "PolicyGroupNameKey<%s> PolicyGroupIdKey<%s> PolicyNameKey<%s> PolicyIdKey<%s> "
                    "relMapIdKey<%s> instanceRootIdKey<%s>",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyName),
                    self.Key(Agent::PolicyId), self.Key(Agent::RelationMapId), self.Key(Agent::InstanceRootId));
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::RelationMapId), self.Key(Agent::InstanceRootId));
    return 1;
}

// Columns 1 to 6 are read both as text and as integers into different
// fields; the instance pair repeats the aggregate pair's columns; VIOLATNCT
// stays 0.
constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(pcyname, Agent::PolicyName),
    KX3_KEY_CELL(relmapid, Agent::RelationMapId),
    KX3_KEY_CELL(instrootid, Agent::InstanceRootId),
    KX3_TEXT_CELL(worststatv, 1),
    KX3_TEXT_CELL(worststat, 2),
    KX3_TEXT_CELL(longhstnm, 3),
    KX3_TEXT_CELL(shorthstnm, 4),
    KX3_TEXT_CELL(appname, 6),
    KX3_TEXT_CELL(appgrp, 7),
    KX3_TEXT_CELL(appinst, 8),
    KX3_TEXT_CELL(parntrowid, 16),
    KX3_INT_CELL(aggintot, 1),
    KX3_INT_CELL(agginavg, 2),
    KX3_INT_CELL(instsuccct, 3),
    KX3_INT_CELL(instfailct, 4),
    KX3_INT_CELL(instabrtct, 5),
    KX3_INT_CELL(aggindlta, 6),
    KX3_INT_CELL(toporowid, 9),
    KX3_INT_CELL(totresptim, 10),
    KX3_INT_CELL(avgresptim, 11),
    KX3_INT_CELL(avgrtrsptm, 12),
    KX3_INT_CELL(successct, 13),
    KX3_INT_CELL(failurect, 14),
    KX3_INT_CELL(abortct, 15),
    KX3_INT_CELL(aggslow, 17),
    KX3_INT_CELL(aggfast, 18),
    KX3_INT_CELL(instslow, 17),
    KX3_INT_CELL(instfast, 18),
};

void FinishRow(cthoa& /*row*/, SimpleJNI& bridge, char* record, int /*index*/) {
    kx3_FillManagedSystem(bridge, *reinterpret_cast<Record*>(record));
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/AppInstanceTopology",
    SetUp,
    kx3frame::kNoBridgeKeyedText,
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

KX3_KEYED_COLLECTOR_KEYS(pcyagtitop, kKeyColumns, (void)0)

void kx3_pcyagtitop_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtitop_base, Record>(*this, kRequest, epbTakeSample);
}
