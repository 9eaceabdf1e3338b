// Collector of the PCYAGTILST table: the instances over time of one relation
// map, one row per result row of InstancesOverTime.
#include "collectors/kx3alagt.h"

#include "agent/kx3settings.h"
#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtilst)
KX3_COLLECTOR_LIFETIME(pcyagtilst)

namespace {

using Agent = kx3_pcyagtilst_agent;
using Record = kx3_pcyagtilst_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYNAME", "PCYID", "RELMAPID"};

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__,
                    "PolicyGroupNameKey<%s> PolicyGroupIdKey<%s> PolicyNameKey<%s> PolicyIdKey<%s> "
                    "relationMapIdKey<%s> hoursToShow=%d",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyName),
                    self.Key(Agent::PolicyId), self.Key(Agent::RelationMapId), self.Hours());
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
    KX3_TEXT_CELL(timestamp, 2),
    KX3_TEXT_CELL(instrootid, 3),
    KX3_INT_CELL(resptimms, 5),
    KX3_INT_CELL(violatflag, 6),
};

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/InstancesOverTime",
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

KX3_KEYED_COLLECTOR_KEYS(pcyagtilst, kKeyColumns, hours_ = KX3_InstanceOT_Hours)

void kx3_pcyagtilst_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtilst_base, Record>(*this, kRequest, epbTakeSample);
}
