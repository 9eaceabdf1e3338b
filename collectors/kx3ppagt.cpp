// Collector of the PCYPROP table: the properties of one policy as 8 rows,
// from the first result row of DBLevelTwo.
#include "collectors/kx3ppagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3property.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcyprop)
KX3_PROPERTY_TRACE_POINT(pcyprop)
KX3_COLLECTOR_LIFETIME(pcyprop)

namespace {

using Agent = kx3_pcyprop_agent;
using Record = kx3_pcyprop_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPNAME", "PCYGRPID", "PCYID"};

// The columns of DBLevelTwo that PCYSTATUS reads into PCYNAME, STATUS,
// PCYTYPE, NUMAGTS, AGTAVA, PERFVLTN and AVAVIOLTNS; the group's name is the
// request's.
constexpr kx3_property_order kOrders[] = {
    {20, kx3_property_order::Text, 2, nullptr},
    {0, kx3_property_order::Key, Agent::PolicyGroupName, nullptr},
    {1, kx3_property_order::Text, 3, nullptr},
    {22, kx3_property_order::Text, 5, nullptr},
    {21, kx3_property_order::Integer, 10, nullptr},
    {2, kx3_property_order::Count, 11, "paacount value set to  %d"},
    {5, kx3_property_order::Count, 18, "tvcount value set to  %d"},
    {6, kx3_property_order::Count, 19, "tfcount value set to  %d"},
};
constexpr int kNumOrders = static_cast<int>(sizeof kOrders / sizeof kOrders[0]);

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "PolicyGroupNameKey <%s> PolicyGroupIdKey <%s> PolicyIdKey <%s> ",
                    self.Key(Agent::PolicyGroupName), self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId));
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    bridge.setFilters(self.Key(Agent::PolicyGroupId), self.Key(Agent::PolicyId));
    return 1;
}

constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpname, Agent::PolicyGroupName),
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
    KX3_KEY_CELL(pcyid, Agent::PolicyId),
};

void FinishRow(cthoa& row, SimpleJNI& bridge, char* record, int order) {
    static_cast<Agent&>(row).setValue(reinterpret_cast<Record*>(record), order, &bridge);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelTwo",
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

KX3_KEYED_COLLECTOR_KEYS(pcyprop, kKeyColumns, (void)0)

int kx3_pcyprop_agent::setValue(kx3_pcyprop_data_t* record, int order, SimpleJNI* bridge) {
    return kx3property::SetValue(kOrders, kNumOrders, order, &record->property, record->value, sizeof record->value,
                                 *bridge, keys_, epbSetValue);
}

void kx3_pcyprop_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyprop_base, Record>(*this, kRequest, epbTakeSample);
}
