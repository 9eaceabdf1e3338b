// Collector of the PCYGRPPROP table: the properties of one policy group as 7
// rows, from the first result row of DBLevelOne.
#include "collectors/kx3gpagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keyed.h"
#include "collectors/kx3property.h"
#include "jni/kx3sjni.h"

KX3_COLLECTOR_TRACE_POINTS(pcygrpprop)
KX3_PROPERTY_TRACE_POINT(pcygrpprop)
KX3_COLLECTOR_LIFETIME(pcygrpprop)

namespace {

using Agent = kx3_pcygrpprop_agent;
using Record = kx3_pcygrpprop_data_t;

constexpr const char* kKeyColumns[] = {"PCYGRPID"};

// The columns of DBLevelOne that PCYGRPSTAT reads into PCYGRPNAME, STATUS,
// AGTAVA, TOTALPCYS, VIOLPCYS, PERFVLTN and AVAVIOLTNS.
constexpr kx3_property_order kOrders[] = {
    {0, kx3_property_order::Text, 1, nullptr},
    {1, kx3_property_order::Text, 4, nullptr},
    {2, kx3_property_order::Integer, 7, nullptr},
    {3, kx3_property_order::Integer, 14, nullptr},
    {4, kx3_property_order::Count, 13, "vpcount value set to  %d"},
    {5, kx3_property_order::Count, 10, "tvcount value set to  %d"},
    {6, kx3_property_order::Count, 9, "tfcount value set to  %d"},
};
constexpr int kNumOrders = static_cast<int>(sizeof kOrders / sizeof kOrders[0]);

bool Ready(cthoa& row, RAS1_EPB& epb) {
    const Agent& self = static_cast<const Agent&>(row);
    if (!kx3keys::Present(self.Keys(), Agent::NumKeys, epb)) return false;
    if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "PolicyGroupIdKey <%s> ", self.Key(Agent::PolicyGroupId));
    return true;
}

// Its result is not looked at.
int SetUp(SimpleJNI& bridge, cthoa& row) {
    bridge.setFilters(static_cast<const Agent&>(row).Key(Agent::PolicyGroupId));
    return 1;
}

// PCYGRPNAME stays zero.
constexpr kx3_cell kCells[] = {
    KX3_KEY_CELL(pcygrpid, Agent::PolicyGroupId),
};

void FinishRow(cthoa& row, SimpleJNI& bridge, char* record, int order) {
    static_cast<Agent&>(row).setValue(reinterpret_cast<Record*>(record), order, &bridge);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelOne",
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

KX3_KEYED_COLLECTOR_KEYS(pcygrpprop, kKeyColumns, (void)0)

int kx3_pcygrpprop_agent::setValue(kx3_pcygrpprop_data_t* record, int order, SimpleJNI* bridge) {
    return kx3property::SetValue(kOrders, kNumOrders, order, &record->property, record->value, sizeof record->value,
                                 *bridge, keys_, epbSetValue);
}

void kx3_pcygrpprop_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcygrpprop_base, Record>(*this, kRequest, epbTakeSample);
}
