// The policy, transaction, history and category-type collectors: data on the
// collector frame, one entry each in kx3data.def. This header holds the shape
// of an entry (kx3_data_table), declares every such collector kx3_<t>_agent
// from that file, and KX3_DATA_COLLECTOR(t) defines one in its own source.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "collectors/kx3collector.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3keys.h"
#include "collectors/kx3propertyrows.h"

namespace kx3data {

constexpr int kMaxKeys = 8;
constexpr int kMaxLineKeys = 6;
constexpr int kMaxFilterKeys = 3;
constexpr int kMaxOrders = 8;
constexpr int kAllKeys = -1;

constexpr bool SameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// The filter columns that supply a collector's keys, in key order.
struct KeyColumns {
    const char* names[kMaxKeys] = {};
    int count = 0;

    constexpr KeyColumns(std::initializer_list<const char*> columns) {
        if (columns.size() > kMaxKeys) throw "more keys than kMaxKeys";
        for (const char* column : columns) names[count++] = column;
    }
    // The key number of a column; a column that supplies no key does not build.
    constexpr int IndexOf(const char* column) const {
        for (int k = 0; k < count; ++k)
            if (SameText(names[k], column)) return k;
        throw "not a key column of this collector";
    }
};

// The line that traces the keys of a ready request: printf format, the keys
// in the format's order, and the hours to show after them when hours is set.
struct KeyLine {
    unsigned level = 0;  // 0: no line
    const char* format = nullptr;
    int order[kMaxLineKeys] = {};
    int count = 0;
    bool hours = false;

    constexpr KeyLine() = default;
    constexpr KeyLine(const KeyColumns& keys, unsigned traceLevel, const char* text, bool withHours,
                      std::initializer_list<const char*> columns)
        : level(traceLevel), format(text), hours(withHours) {
        if (columns.size() > kMaxLineKeys) throw "more keys than kMaxLineKeys";
        for (const char* column : columns) order[count++] = keys.IndexOf(column);
    }
};

// The call between setUpRequest and makeRequest.
struct SetUpCall {
    enum Kind : uint8_t {
        None,
        DatabaseHistory,  // setupDBH with the database settings
        Filters,          // setFilters with keys, then the hours when hours is set
    };
    Kind kind = None;
    int keys[kMaxFilterKeys] = {};
    int count = 0;
    bool hours = false;
    bool checked = false;  // a failed call ends the sample; otherwise its result is not looked at

    constexpr SetUpCall() = default;
    constexpr explicit SetUpCall(Kind callKind) : kind(callKind) {}
    constexpr SetUpCall(const KeyColumns& columns, bool resultChecked, bool withHours,
                        std::initializer_list<const char*> filterColumns)
        : kind(Filters), hours(withHours), checked(resultChecked) {
        if (filterColumns.size() > kMaxFilterKeys) throw "more filters than kMaxFilterKeys";
        for (const char* column : filterColumns) keys[count++] = columns.IndexOf(column);
    }
};

// A property collector's orders, one row each.
struct OrderList {
    kx3_property_order items[kMaxOrders] = {};
    int count = 0;

    constexpr OrderList() = default;
    constexpr OrderList(std::initializer_list<kx3_property_order> orders) {
        if (orders.size() > kMaxOrders) throw "more orders than kMaxOrders";
        for (const kx3_property_order& order : orders) items[count++] = order;
    }
};

}  // namespace kx3data

// What one data collector adds to the frame, beyond its Java class and cells.
// The defaults are those of a collector without keys.
struct kx3_data_table {
    kx3data::KeyColumns keys = {};
    int required = kx3data::kAllKeys;  // the first this many keys must be held
    const char* missingText = kx3keys::kMissingText;
    unsigned missingLevel = RAS1_LEVEL_ERROR;
    kx3data::KeyLine keyLine = {};
    const int32_t* hours = nullptr;  // setting copied when the row object is made
    const char* noBridgeText = kx3frame::kNoBridgeText;
    kx3data::SetUpCall setUp = {};
    bool traceRows = true;  // "Database call returns rows." for each row
    bool counted = true;    // in the agent's statistics
    kx3data::OrderList orders = {};
};

namespace kx3data {

// TakeSampleConstructor's work: the hours setting, then the keys from the
// request's conditions. epb traces entry and exit.
int TakeKeys(cthoa& row, const kx3_data_table& table, char** keys, int* hours, RAS1_EPB& epb);
// TakeSampleDestructor's work: the keys released.
void ReleaseKeys(const kx3_data_table& table, char** keys, RAS1_EPB& epb);

}  // namespace kx3data

// The class of a data collector: keys_ in key order, the hours to show and,
// for a property collector, setValue.
#define KX3_DECLARE_DATA_COLLECTOR(t, numKeys, members)                                            \
    KX3_COLLECTOR_CLASS(                                                                           \
        t, members                                                                                 \
        /* The key's value without trailing blanks; null when the request gave none. */            \
        const char* Key(int index) const { return keys_[index]; }                                  \
        char* const* Keys() const { return keys_.data(); }                                         \
        /* The hours to show, from the setting when the request was opened. */                     \
        int Hours() const { return hours_; }                                                       \
                                                                                                   \
    private:                                                                                       \
        std::array<char*, numKeys> keys_{};                                                        \
        int hours_ = 0;)

class SimpleJNI;

#define KX3_DATA_MEMBERS_NONE(t)
#define KX3_DATA_MEMBERS_AGTUNAVA(t)
#define KX3_DATA_MEMBERS_MANSYS(t)
// PROPERTY and VALUE of the record for the property order, from row 0 of the
// bridge's current result or from the keys.
#define KX3_DATA_MEMBERS_PROPERTIES(t) int setValue(kx3_##t##_data_t* record, int order, SimpleJNI* bridge);

#define KEYS(...) (kx3data::KeyColumns{__VA_ARGS__}.count)
#define KX3_DATA(t, className, step, keyColumns, settings, ...)                                    \
    KX3_DECLARE_DATA_COLLECTOR(t, keyColumns, KX3_DATA_MEMBERS_##step(t))                          \
    extern const kx3_data_table kx3_##t##_entry;                                                   \
    extern const kx3_java_request kx3_##t##_request;
#include "collectors/kx3data.def"

// Defines a data collector in its own source: trace points in its unit,
// lifetime, keys and the frame with its request.
#define KX3_DATA_COLLECTOR(t)                                                                      \
    KX3_COLLECTOR_TRACE_POINTS(t)                                                                  \
    KX3_COLLECTOR_LIFETIME(t)                                                                      \
    int kx3_##t##_agent::TakeSampleConstructor() {                                                 \
        return kx3data::TakeKeys(*this, kx3_##t##_entry, keys_.data(), &hours_, epbTakeSampleConstructor); \
    }                                                                                              \
    void kx3_##t##_agent::TakeSampleDestructor() {                                                 \
        kx3data::ReleaseKeys(kx3_##t##_entry, keys_.data(), epbTakeSampleDestructor);              \
    }                                                                                              \
    void kx3_##t##_agent::TakeSample() {                                                           \
        kx3_TakeJavaSample<kx3_##t##_base, kx3_##t##_data_t>(*this, kx3_##t##_request, epbTakeSample); \
    }
