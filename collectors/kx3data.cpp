// The data collectors' tables and Java requests, from kx3data.def, and the
// steps they share: keys, key line, set-up call and per-row step.
#include "collectors/kx3data.h"

#include <cstddef>
#include <utility>

#include "base/kx3settings.h"
#include "collectors/kx3policyrow.h"
#include "jni/kx3sjni.h"

namespace kx3data {

// Always returns 0. Without an hours setting hours_ stays 0, and a collector without keys leaves
// keys_ as its null initial values.
int TakeKeys(cthoa& row, const kx3_data_table& table, char** keys, int* hours, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    if (table.hours != nullptr) *hours = *table.hours;
    if (table.keys.count > 0) kx3keys::Take(row, table.keys.names, keys, table.keys.count, epb);
    return 0;
}

// Runs for every data collector, including those with no keys, where the count passed is 0.
void ReleaseKeys(const kx3_data_table& table, char** keys, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    kx3keys::Release(keys, table.keys.count);
}

namespace {

// Each key is passed to RAS1_Printf as its own argument, so a format with three %s reads three
// arguments, and the hours come after them only when the line asks for them. For example, I =
// 0,1,2 with hours set gives Printf(format, keys[0], keys[1], keys[2], hours).
template <size_t... I>
void PrintKeyLine(RAS1_EPB& epb, const KeyLine& line, const char* const* keys, int hours,
                  std::index_sequence<I...>) {
    if (line.hours)
        RAS1_Printf(epb, __LINE__, line.format, keys[I]..., hours);
    else
        RAS1_Printf(epb, __LINE__, line.format, keys[I]...);
}

// The key line with its keys as separate arguments, as its format reads them.
void TraceKeyLine(RAS1_EPB& epb, const KeyLine& line, char* const* held, int hours) {
    // line.order maps each position in the format to a key number. With order {2, 0}, keys[0] is
    // held[2] and keys[1] is held[0]. Slots after count stay null.
    const char* keys[kMaxLineKeys] = {};
    for (int k = 0; k < line.count; ++k) keys[k] = held[line.order[k]];
    // KeyLine's constructor rejects more than kMaxLineKeys columns, so counts 1 to 6 cover every
    // line that builds. A line with no keys prints nothing, through the default case.
    static_assert(kMaxLineKeys == 6, "one case per number of keys in a line");
    switch (line.count) {
        case 1: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<1>{}); break;
        case 2: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<2>{}); break;
        case 3: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<3>{}); break;
        case 4: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<4>{}); break;
        case 5: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<5>{}); break;
        case 6: PrintKeyLine(epb, line, keys, hours, std::make_index_sequence<6>{}); break;
        default: break;
    }
}

// The frame's readiness check of a keyed collector: its required keys held,
// then its key line.
template <class Agent, const kx3_data_table& T>
bool Ready(cthoa& row, RAS1_EPB& epb) {
    // The frame calls this only with a row made for this table, which is an Agent, so the downcast
    // holds.
    const Agent& self = static_cast<const Agent&>(row);
    // kAllKeys (-1) means every key is required. Otherwise only the first `required` keys are
    // checked: with 7 keys and required 6, a missing seventh key does not stop the sample.
    const int required = T.required == kAllKeys ? T.keys.count : T.required;
    // On a missing key, Present traces the entry's own missing text at its own level. The sample
    // is then not ready and no key line is written.
    if (!kx3keys::Present(self.Keys(), required, epb, T.missingText, T.missingLevel)) return false;
    // A level of 0 means the entry has no key line. Otherwise the line is written only when the
    // epb's current trace level includes that level.
    if (T.keyLine.level != 0 && (RAS1_Sync(epb) & T.keyLine.level))
        TraceKeyLine(epb, T.keyLine, self.Keys(), self.Hours());
    return true;
}

// The setFilters overload is chosen by how many filter keys there are and whether the hours
// follow. With hours, only counts 1 and 2 make a call; without hours, counts 1 to 3 do. Any other
// count leaves result at 0.
template <class Agent, const kx3_data_table& T>
int SetFilters(SimpleJNI& bridge, cthoa& row) {
    const Agent& self = static_cast<const Agent&>(row);
    const SetUpCall& call = T.setUp;
    int result = 0;
    if (call.hours) {
        static_assert(kMaxFilterKeys == 3, "one case per number of filter keys");
        if (call.count == 1) result = bridge.setFilters(self.Key(call.keys[0]), self.Hours());
        if (call.count == 2) result = bridge.setFilters(self.Key(call.keys[0]), self.Key(call.keys[1]), self.Hours());
    } else {
        if (call.count == 1) result = bridge.setFilters(self.Key(call.keys[0]));
        if (call.count == 2) result = bridge.setFilters(self.Key(call.keys[0]), self.Key(call.keys[1]));
        if (call.count == 3)
            result = bridge.setFilters(self.Key(call.keys[0]), self.Key(call.keys[1]), self.Key(call.keys[2]));
    }
    // An unchecked call gives 1 whatever the bridge returned.
    return call.checked ? result : 1;
}

// Resolved at compile time from the entry. A null result means nothing is called between
// setUpRequest and makeRequest.
template <class Agent, const kx3_data_table& T>
constexpr int (*SetUpOf())(SimpleJNI&, cthoa&) {
    switch (T.setUp.kind) {
        case SetUpCall::DatabaseHistory: return kx3frame::SetUpDatabaseHistory;
        case SetUpCall::Filters: return SetFilters<Agent, T>;
        case SetUpCall::None: break;
    }
    return nullptr;
}

// A collector without keys gets no readiness check at all.
template <class Agent, const kx3_data_table& T>
constexpr bool (*ReadyOf())(cthoa&, RAS1_EPB&) {
    return T.keys.count > 0 ? Ready<Agent, T> : nullptr;
}

template <class Agent, const kx3_data_table& T>
constexpr const char* (*KeyOf())(const cthoa&, int) {
    // Without keys the request has no key getter. Otherwise the captureless lambda converts to a
    // plain function pointer.
    if (T.keys.count == 0) return nullptr;
    return [](const cthoa& row, int index) { return static_cast<const Agent&>(row).Key(index); };
}

// The per-row steps.
template <class Agent, class Record>
void AgentsUnavailable(cthoa& /*row*/, SimpleJNI& /*bridge*/, char* record, int /*index*/) {
    // The frame hands the row's record as raw bytes; it is read as this table's Record. agtunava
    // is derived from the agtava already filled from the result.
    Record& data = *reinterpret_cast<Record*>(record);
    data.agtunava = kx3_AgentsUnavailable(data.agtava);
}

template <class Agent, class Record>
void ManagedSystem(cthoa& /*row*/, SimpleJNI& bridge, char* record, int /*index*/) {
    kx3_FillManagedSystem(bridge, *reinterpret_cast<Record*>(record));
}

template <class Agent, class Record>
void PropertyValue(cthoa& row, SimpleJNI& bridge, char* record, int order) {
    // The index the frame passes serves as the property order: row n of the result takes order n
    // from the entry's OrderList.
    static_cast<Agent&>(row).setValue(reinterpret_cast<Record*>(record), order, &bridge);
}

}  // namespace
}  // namespace kx3data

// The settings of a .def entry arrive wrapped in parentheses so that their commas survive as a
// single macro argument. Applying this macro to them leaves the bare designated initializers.
#define KX3_UNPAREN(...) __VA_ARGS__
#define KEYS(...) {__VA_ARGS__}
// Both LINE and FILTERS resolve column names through `columns`, the entry's KeyColumns in its
// KX3_DATA namespace. This happens in a constant expression, so a name that is not one of the
// entry's key columns fails to build.
#define LINE(level, format, ...) kx3data::KeyLine(columns, RAS1_LEVEL_##level, format, false, {__VA_ARGS__})
#define LINE_HOURS(level, format, ...) kx3data::KeyLine(columns, RAS1_LEVEL_##level, format, true, {__VA_ARGS__})
#define CHECKED true
#define IGNORED false
#define FILTERS(result, ...) kx3data::SetUpCall(columns, result, false, {__VA_ARGS__})
#define FILTERS_HOURS(result, ...) kx3data::SetUpCall(columns, result, true, {__VA_ARGS__})
#define DATABASE_HISTORY kx3data::SetUpCall(kx3data::SetUpCall::DatabaseHistory)
#define ORDERS(...) kx3data::OrderList{__VA_ARGS__}
#define TEXT_ORDER(code, column) kx3_property_order{code, kx3_property_order::Text, column, nullptr}
#define INT_ORDER(code, column) kx3_property_order{code, kx3_property_order::Integer, column, nullptr}
// The key's column name becomes its key number at compile time, so setValue can take the value
// from keys_.
#define KEY_ORDER(code, key)                                                                       \
    kx3_property_order{code, kx3_property_order::Key, static_cast<uint16_t>(columns.IndexOf(key)), nullptr}
#define COUNT_ORDER(code, column, message) kx3_property_order{code, kx3_property_order::Count, column, message}
// Each cell ends in its own comma, so a .def entry lists its cells one after another without
// separators.
#define TEXT(field, column) {kx3_cell::Text, offsetof(Record, field), sizeof(Record::field), column},
#define INT(field, column) {kx3_cell::Integer, offsetof(Record, field), sizeof(Record::field), column},
#define FIGURE(field, column)                                                                      \
    {kx3_cell::IntegerNoneAsZero, offsetof(Record, field), sizeof(Record::field), column},
#define KEY(field, key)                                                                            \
    {kx3_cell::Key, offsetof(Record, field), sizeof(Record::field), static_cast<uint16_t>(columns.IndexOf(key))},

// The step name in a .def entry selects the per-row function here. NONE gives no per-row step.
#define KX3_DATA_STEP_NONE(t) nullptr
#define KX3_DATA_STEP_AGTUNAVA(t) kx3data::AgentsUnavailable<kx3_##t##_agent, kx3_##t##_data_t>
#define KX3_DATA_STEP_MANSYS(t) kx3data::ManagedSystem<kx3_##t##_agent, kx3_##t##_data_t>
#define KX3_DATA_STEP_PROPERTIES(t) kx3data::PropertyValue<kx3_##t##_agent, kx3_##t##_data_t>

// setValue and its trace point, in the collector's unit, for property collectors.
#define KX3_DATA_DEFINE_NONE(t)
#define KX3_DATA_DEFINE_AGTUNAVA(t)
#define KX3_DATA_DEFINE_MANSYS(t)
// Only property collectors declare setValue, so only they get this definition. It hands the
// entry's orders, the record's property and value fields, and the keys to the shared property-row
// code.
#define KX3_DATA_DEFINE_PROPERTIES(t)                                                              \
    namespace kx3_data_##t {                                                                       \
    RAS1_EPB epbSetValue(kx3_##t##_collector_unit, "setValue", KX3_TRACE_BUILD);                   \
    }                                                                                              \
    int kx3_##t##_agent::setValue(kx3_##t##_data_t* record, int order, SimpleJNI* bridge) {        \
        return kx3propertyrows::SetValue(kx3_##t##_entry.orders.items, kx3_##t##_entry.orders.count, order, \
                                     &record->property, record->value, sizeof record->value, *bridge, \
                                     keys_.data(), kx3_data_##t::epbSetValue);                     \
    }

// Each entry's constexpr table is copied to kx3_<t>_entry so it can serve as a template argument
// for SetUpOf, ReadyOf and KeyOf. numCells is the cell array's size divided by one cell, for
// example 12 cells give 12. sdate_time must exist in every entry's record.
#define KX3_DATA(t, className, step, keyColumns, settings, ...)                                    \
    namespace kx3_data_##t {                                                                       \
    using Agent = kx3_##t##_agent;                                                                 \
    using Record = kx3_##t##_data_t;                                                               \
    constexpr kx3data::KeyColumns columns = keyColumns;                                            \
    constexpr kx3_cell cells[] = {__VA_ARGS__};                                                    \
    constexpr kx3_data_table table = {.keys = columns, KX3_UNPAREN settings};                      \
    }                                                                                              \
    constexpr kx3_data_table kx3_##t##_entry = kx3_data_##t::table;                                \
    const kx3_java_request kx3_##t##_request = {                                                   \
        .javaClass = "com/vorn/halden/kx3/" className,                                             \
        .setUp = kx3data::SetUpOf<kx3_##t##_agent, kx3_##t##_entry>(),                             \
        .noBridgeText = kx3_##t##_entry.noBridgeText,                                              \
        .ready = kx3data::ReadyOf<kx3_##t##_agent, kx3_##t##_entry>(),                             \
        .sdateOffset = offsetof(kx3_##t##_data_t, sdate_time),                                     \
        .cells = kx3_data_##t::cells,                                                              \
        .numCells = static_cast<int>(sizeof kx3_data_##t::cells / sizeof kx3_data_##t::cells[0]),  \
        .key = kx3data::KeyOf<kx3_##t##_agent, kx3_##t##_entry>(),                                 \
        .propertyRows = kx3_##t##_entry.orders.count,                                              \
        .finishRow = KX3_DATA_STEP_##step(t),                                                      \
        .traceRows = kx3_##t##_entry.traceRows,                                                    \
        .counted = kx3_##t##_entry.counted,                                                        \
    };                                                                                             \
    KX3_DATA_DEFINE_##step(t)
#include "collectors/kx3data.def"
#include "ras1_flow.h"
#undef KX3_UNPAREN
#undef CHECKED
#undef IGNORED
