/*
 * Implements a test collector on the PCYPROP record that needs two filter keys, PCYGRPID and
 * PCYID, and hands them to its Java class through the shared Java sampling frame.
 * KeyedProbeManager::CreateCthoa builds a row and calls TakeSampleConstructor, which fills
 * pcygrpid_ and pcyid_ from the request's conditions. The destructor calls TakeSampleDestructor to
 * release them. TakeSample gives kRequest to kx3_TakeJavaSample, which uses the Ready and SetUp
 * hooks and the kCells table; the tests show that a missing key ends the sample before the bridge
 * is used.
 */
#include "kx3keyedprobe.h"

#include <cstddef>
#include <memory>

#include "jni/kx3sjni.h"

namespace {

// The tests select these trace points by unit and function name, so renaming either one breaks
// their trace expectations.
RAS1_EPB epbTakeSample("kx3kpagt", "TakeSample");
RAS1_EPB epbTakeSampleConstructor("kx3kpagt", "TakeSampleConstructor");
RAS1_EPB epbTakeSampleDestructor("kx3kpagt", "TakeSampleDestructor");

}  // namespace

// These are static hooks that kRequest passes to the frame. As a friend of KeyedProbe, they read
// the private key pointers of the row that the frame hands in as a cthoa.
struct KeyedProbeRequest {
    static bool Ready(cthoa& row, RAS1_EPB& epb) {
        // The cast assumes the row is a KeyedProbe. It holds because kRequest, the only place that
        // names these hooks, is passed only from KeyedProbe::TakeSample.
        KeyedProbe& probe = static_cast<KeyedProbe&>(row);
        const kx3_filter_key keys[] = {{"PCYGRPID", &probe.pcygrpid_}, {"PCYID", &probe.pcyid_}};
        // Only a null pointer counts as missing. An empty key is present, as
        // AnEmptyKeyCountsAsPresent checks. The count 2 must match the length of keys.
        if (!kx3keys::Present(keys, 2, epb)) return false;
        // Present has passed, so neither pointer printed here is null.
        if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
            RAS1_Printf(epb, __LINE__, "Keys <%s> <%s>", probe.pcygrpid_, probe.pcyid_);
        return true;
    }
    // Returns the setFilters status to the frame unchanged.
    static int SetUp(SimpleJNI& bridge, cthoa& row) {
        KeyedProbe& probe = static_cast<KeyedProbe&>(row);
        return bridge.setFilters(probe.pcygrpid_, probe.pcyid_);
    }
};

namespace {

using Record = kx3_pcyprop_data_t;
// Each entry gives the cell kind, the offset and size of the record field, and the result column
// that fills it.
constexpr kx3_cell kCells[] = {
    {kx3_cell::Text, offsetof(Record, value), sizeof(Record::value), 1},
    {kx3_cell::Text, offsetof(Record, pcygrpid), sizeof(Record::pcygrpid), 3},
    {kx3_cell::Text, offsetof(Record, pcyid), sizeof(Record::pcyid), 4},
    {kx3_cell::Integer, offsetof(Record, property), sizeof(Record::property), 2},
};
// The cell count comes from the array itself, so adding a cell cannot leave the count stale.
const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/KeyedProbe", KeyedProbeRequest::SetUp, kx3frame::kNoBridgeKeyedText,
    KeyedProbeRequest::Ready,         offsetof(Record, sdate_time), kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
};

}  // namespace

KeyedProbe::KeyedProbe(RequestDetail* detail, ContextInfo* info, TableManager* manager)
    : kx3_pcyprop_base(detail, info, manager) {}

// The tests also call TakeSampleDestructor directly, so this call can run on keys that were
// already released.
KeyedProbe::~KeyedProbe() { TakeSampleDestructor(); }

int KeyedProbe::TakeSampleConstructor() {
    unsigned level = RAS1_Sync(epbTakeSampleConstructor);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_ENTRY);
    const kx3_filter_key keys[] = {{"PCYGRPID", &pcygrpid_}, {"PCYID", &pcyid_}};
    // The tests show that a later condition on a key column replaces an earlier one and that
    // trailing blanks are cut. A key with no condition stays null.
    kx3keys::Take(*this, keys, 2, epbTakeSampleConstructor);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleConstructor, __LINE__, RAS1_EVENT_EXIT);
    return 0;
}

void KeyedProbe::TakeSampleDestructor() {
    unsigned level = RAS1_Sync(epbTakeSampleDestructor);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_ENTRY);
    const kx3_filter_key keys[] = {{"PCYGRPID", &pcygrpid_}, {"PCYID", &pcyid_}};
    // After this call, GroupKey and PolicyKey read null, as TheDestructorReleasesTheKeys checks.
    kx3keys::Release(keys, 2);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epbTakeSampleDestructor, __LINE__, RAS1_EVENT_EXIT);
}

void KeyedProbe::TakeSample() { kx3_TakeJavaSample<kx3_pcyprop_base, Record>(*this, kRequest, epbTakeSample); }

cthoa* KeyedProbeManager::CreateCthoa(RequestDetail* detail, ContextInfo* info) {
    // The unique_ptr frees the row if TakeSampleConstructor throws. On success, release hands
    // ownership to the caller.
    std::unique_ptr<KeyedProbe> row(new KeyedProbe(detail, info, this));
    row->TakeSampleConstructor();
    return row.release();
}
