// Collector of the PCYAGTAGTP table: the aggregate topology of one agent's
// relation map, one row per result row of AppAggregateTopology. Its requests
// are not counted in the agent's statistics.
#include "collectors/kx3agagt.h"

#include "agent/kx3settings.h"
#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3policyrow.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtagtp)
KX3_COLLECTOR_LIFETIME(pcyagtagtp)

namespace {

using Agent = kx3_pcyagtagtp_agent;
using Record = kx3_pcyagtagtp_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID",
                                       "AGTNAME",    "RELMAPID", "TIMESTAMP"};
// All keys but the time stamp, the last.
constexpr int kRequiredKeys = Agent::TimeStamp;

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), kRequiredKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__,
                    "PolicyGroupNameKey<%s> PolicyGroupIdKey<%s> PolicyNameKey<%s> PolicyIdKey<%s> "
                    "agentNameKey<%s> relMapIdKey<%s> hoursToShow=%d",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyName),
                    self.Key(Agent::PolicyId), self.Key(Agent::AgentName), self.Key(Agent::RelationMapId),
                    self.Hours());
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::RelationMapId), self.Hours());
    return 1;
}

// The instance pair repeats the aggregate pair's columns; VIOLATNCT stays 0.
constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(pcyname, Agent::PolicyName),
    KX3_KEY_CELL(relmapid, Agent::RelationMapId),
    KX3_KEY_CELL(agtname, Agent::AgentName),
    KX3_TEXT_CELL(worststatf, 1),
    KX3_TEXT_CELL(worststat, 2),
    KX3_TEXT_CELL(longhstnm, 3),
    KX3_TEXT_CELL(shorthstnm, 4),
    KX3_TEXT_CELL(appname, 6),
    KX3_TEXT_CELL(appgrp, 7),
    KX3_TEXT_CELL(appinst, 8),
    KX3_TEXT_CELL(parntrowid, 16),
    KX3_TEXT_CELL(timestamp, 20),
    KX3_INT_CELL(rowid, 9),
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
    "com/vorn/halden/kx3/AppAggregateTopology",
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
    false,  // not counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(pcyagtagtp, kKeyColumns, hours_ = KX3_OTOT_Hours)

void kx3_pcyagtagtp_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtagtp_base, Record>(*this, kRequest, epbTakeSample);
}
