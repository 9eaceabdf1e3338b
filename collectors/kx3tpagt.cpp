// Collector of the TRANPROP table: the properties of one transaction as 7
// rows, from the first result row of DBLevelFour.
#include "collectors/kx3tpagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3property.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(tranprop)
KX3_PROPERTY_TRACE_POINT(tranprop)
KX3_COLLECTOR_LIFETIME(tranprop)

namespace {

using Agent = kx3_tranprop_agent;
using Record = kx3_tranprop_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID", "RELMAPID", "AGTID"};

// The columns of DBLevelFour that TRANNAME reads into TRANAME, AGTNAME,
// PCYNAME, AGTAVASTAT, PERFVLTN and AVAVIOLTNS; the group's name is the
// request's.
constexpr kx3_property_order kOrders[] = {
    {91, kx3_property_order::Text, 20, nullptr},
    {90, kx3_property_order::Text, 16, nullptr},
    {20, kx3_property_order::Text, 23, nullptr},
    {0, kx3_property_order::Key, Agent::PolicyGroupName, nullptr},
    {1, kx3_property_order::Text, 28, nullptr},
    {5, kx3_property_order::Count, 7, "tvcount value set to  %d"},
    {6, kx3_property_order::Count, 9, "tfcount value set to  %d"},
};
constexpr int kNumOrders = static_cast<int>(sizeof kOrders / sizeof kOrders[0]);

// Its key line is traced at detail level.
bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__,
                    "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> PolicyIdKey <%s> AgentIdKey <%s> relMapIdKey<%s>",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId),
                    self.Key(Agent::AgentId), self.Key(Agent::RelationMapId));
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::PolicyId), self.Key(Agent::AgentId), self.Key(Agent::RelationMapId));
    return 1;
}

constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
    KX3_KEY_CELL(relmapid, Agent::RelationMapId),
    KX3_KEY_CELL(agtid, Agent::AgentId),
};

void FinishRow(cthoa& row, SimpleJNI& bridge, char* record, int order) {
    static_cast<Agent&>(row).setValue(reinterpret_cast<Record*>(record), order, &bridge);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelFour",
    SetUp,
    kx3frame::kNoBridgeKeyedText,
    Ready,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    kx3_KeyOf<Agent>,
    kNumOrders,
    FinishRow,
    false,  // rows not traced, as in every property collector
    true,   // counted
};

}  // namespace

KX3_KEYED_COLLECTOR_KEYS(tranprop, kKeyColumns, (void)0)

int kx3_tranprop_agent::setValue(kx3_tranprop_data_t* record, int order, SimpleJNI* bridge) {
    return kx3property::SetValue(kOrders, kNumOrders, order, &record->property, record->value, sizeof record->value,
                                 *bridge, keys_, epbSetValue);
}

void kx3_tranprop_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_tranprop_base, Record>(*this, kRequest, epbTakeSample);
}
