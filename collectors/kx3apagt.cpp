// Collector of the PCYAGTPROP table: the properties of one agent under a
// policy as 6 rows, from the first result row of DBLevelThree.
#include "collectors/kx3apagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3property.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtprop)
KX3_PROPERTY_TRACE_POINT(pcyagtprop)
KX3_COLLECTOR_LIFETIME(pcyagtprop)

namespace {

using Agent = kx3_pcyagtprop_agent;
using Record = kx3_pcyagtprop_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID", "AGTID"};

// The columns of DBLevelThree that PCYAGTSTAT reads into AGTNAME, PCYNAME,
// AGTAVASTAT, PERFVLTN and AVAVIOLTNS; the group's name is the request's.
constexpr kx3_property_order kOrders[] = {
    {90, kx3_property_order::Text, 8, nullptr},
    {20, kx3_property_order::Text, 4, nullptr},
    {0, kx3_property_order::Key, Agent::PolicyGroupName, nullptr},
    {1, kx3_property_order::Text, 9, nullptr},
    {5, kx3_property_order::Count, 20, "tvcount value set to  %d"},
    {6, kx3_property_order::Count, 21, "tfcount value set to  %d"},
};
constexpr int kNumOrders = static_cast<int>(sizeof kOrders / sizeof kOrders[0]);

// Its key line is traced at detail level.
bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> PolicyIdKey <%s> AgentIdKey<%s>",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId),
                    self.Key(Agent::AgentId));
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::PolicyId), self.Key(Agent::AgentId));
    return 1;
}

// RELMAPID from result row 0, like every property cell.
constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(agtid, Agent::AgentId),
    KX3_TEXT_CELL(relmapid, 2),
};

void FinishRow(cthoa& row, SimpleJNI& bridge, char* record, int order) {
    static_cast<Agent&>(row).setValue(reinterpret_cast<Record*>(record), order, &bridge);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelThree",
    SetUp,
    kx3frame::kNoBridgeKeyedText,
    Ready,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    kx3_KeyOf<Agent>,
    kNumOrders,
    FinishRow,
    false,  // rows not traced
    true,   // counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(pcyagtprop, kKeyColumns, (void)0)

int kx3_pcyagtprop_agent::setValue(kx3_pcyagtprop_data_t* record, int order, SimpleJNI* bridge) {
    return kx3property::SetValue(kOrders, kNumOrders, order, &record->property, record->value, sizeof record->value,
                                 *bridge, keys_, epbSetValue);
}

void kx3_pcyagtprop_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtprop_base, Record>(*this, kRequest, epbTakeSample);
}
