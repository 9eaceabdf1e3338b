// Collector of the PCYAGTOTOT table: the aggregates over time of one agent's
// relation map, one row per result row of AggregatesOverTime.
#include "collectors/kx3aoagt.h"

#include "agent/kx3settings.h"
#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtotot)
KX3_COLLECTOR_LIFETIME(pcyagtotot)

namespace {

using Agent = kx3_pcyagtotot_agent;
using Record = kx3_pcyagtotot_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID", "PCYNAME", "RELMAPID", "AGTNAME"};

// A request without all its keys is refused at per-row level, not as an error.
bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb, "PolicyKey(s) missing..., request denied",
                          RAS1_LEVEL_ROW))
        return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__,
                    "PolicyGroupNameKey<%s> PolicyGroupIdKey<%s> PolicyNameKey<%s> PolicyIdKey<%s> "
                    "relationMapIdKey<%s> agentNameKey<%s> hoursToShow=%d",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyName),
                    self.Key(Agent::PolicyId), self.Key(Agent::RelationMapId), self.Key(Agent::AgentName),
                    self.Hours());
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::RelationMapId), self.Hours());
    return 1;
}

constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(pcyname, Agent::PolicyName),
    KX3_KEY_CELL(relmapid, Agent::RelationMapId),
    KX3_KEY_CELL(agtname, Agent::AgentName),
    KX3_TEXT_CELL(colltimdat, 1),
    KX3_INT_CELL(colltimspn, 2),
    KX3_FIGURE_CELL(avgresptim, 3),
    KX3_FIGURE_CELL(minresptim, 4),
    KX3_FIGURE_CELL(maxresptim, 5),
    KX3_INT_CELL(totaltrans, 6),
    KX3_INT_CELL(thrshviols, 7),
    KX3_INT_CELL(failurect, 8),
    KX3_INT_CELL(abortct, 9),
};

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/AggregatesOverTime",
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

KX3_KEYED_COLLECTOR_KEYS(pcyagtotot, kKeyColumns, hours_ = KX3_OTOT_Hours)

void kx3_pcyagtotot_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtotot_base, Record>(*this, kRequest, epbTakeSample);
}
