// Filter keys of the keyed collectors.
#include "collectors/kx3keys.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/kx3util.h"

namespace kx3keys {

namespace {

// Only CHAR and VARCHAR values are printed; for other types only the length is traced.
bool IsTextType(int32_t dataType) { return dataType == FLT1_TYPE_CHAR || dataType == FLT1_TYPE_VARCHAR; }

void TraceCondition(RAS1_EPB& epb, const FLT1_FILTERINFO& filter) {
    const char* column = filter.columnName != nullptr ? filter.columnName : "";
    // The value is printed with %.*s bounded by valueLength because it need not end in a zero
    // byte; a null value prints as empty with precision 0.
    if (IsTextType(filter.dataType))
        RAS1_Printf(epb, __LINE__,
                    "columnName <%s> dataType %d compareOperator %d value <%.*s> valueLen %d logicalOperator %d\n",
                    column, static_cast<int>(filter.dataType), static_cast<int>(filter.compareOperator),
                    filter.value != nullptr ? static_cast<int>(filter.valueLength) : 0,
                    filter.value != nullptr ? filter.value : "", static_cast<int>(filter.valueLength),
                    static_cast<int>(filter.logicalOperator));
    else
        RAS1_Printf(epb, __LINE__, "columnName <%s> dataType %d compareOperator %d valueLen %d logicalOperator %d\n",
                    column, static_cast<int>(filter.dataType), static_cast<int>(filter.compareOperator),
                    static_cast<int>(filter.valueLength), static_cast<int>(filter.logicalOperator));
}

}  // namespace

void Take(cthoa& row, const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb) {
    // This adapts the row object's GetFilterInfo walk to a FilterSource, so TakeFrom can read
    // conditions from any source.
    TakeFrom([&row](FLT1_FILTERINFO** filter) { return row.GetFilterInfo(filter); }, keys, numKeys, epb);
}

void TakeFrom(const FilterSource& next, const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    // Every key starts null, so a key that no condition names is reported as missing by Present.
    for (int k = 0; k < numKeys; ++k) *keys[k].value = nullptr;

    for (;;) {
        // Cleared before every call: after a failed call the pointer would
        // still name the previous condition, read again for ever.
        FLT1_FILTERINFO* filter = nullptr;
        // Any status but 0 ends the walk: 63 is the normal end, anything else
        // a framework error that would come back on every call.
        if (next(&filter) != 0 || filter == nullptr) break;
        if (level & RAS1_LEVEL_DETAIL) TraceCondition(epb, *filter);
        // A condition without a column name can match no key, so it is only traced.
        if (filter->columnName == nullptr) continue;
        // The loop does not stop at the first match: each key on this column gets its own copy.
        for (int k = 0; k < numKeys; ++k) {
            if (std::strcmp(filter->columnName, keys[k].column) != 0) continue;
            // A null value sets the key back to null, so it reads as missing. Otherwise trailing
            // blanks are dropped, so "G1  " with length 4 is held as "G1".
            char* copy = filter->value != nullptr ? KX3_NewCopyNoPad(filter->value, filter->valueLength) : nullptr;
            // Freeing the earlier copy lets the last condition win without leaking; on the first
            // match the pointer is null and free does nothing.
            std::free(*keys[k].value);
            *keys[k].value = copy;
        }
    }
}

void Release(const kx3_filter_key* keys, int numKeys) {
    for (int k = 0; k < numKeys; ++k) {
        // Setting the pointer to null after free makes a second Release, or a Present called
        // afterwards, see the key as not held.
        std::free(*keys[k].value);
        *keys[k].value = nullptr;
    }
}

bool Present(const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb, const char* missingText,
             unsigned missingLevel) {
    for (int k = 0; k < numKeys; ++k) {
        // Only null counts as missing, so an empty copy passes.
        if (*keys[k].value != nullptr) continue;
        if (RAS1_Sync(epb) & missingLevel) RAS1_Printf(epb, __LINE__, "%s", missingText);
        // Only the first missing key is traced before returning false.
        return false;
    }
    return true;
}

void Take(cthoa& row, const char* const* columns, char** values, int numKeys, RAS1_EPB& epb) {
    std::vector<kx3_filter_key> keys;  // once per request, when the row object is made
    keys.reserve(static_cast<size_t>(numKeys));
    // Key k points at values[k], so the shared Take writes straight into the collector's array.
    for (int k = 0; k < numKeys; ++k) keys.push_back({columns[k], &values[k]});
    Take(row, keys.data(), numKeys, epb);
}

void Release(char** values, int numKeys) {
    for (int k = 0; k < numKeys; ++k) {
        std::free(values[k]);
        values[k] = nullptr;
    }
}

bool Present(char* const* values, int numRequired, RAS1_EPB& epb, const char* missingText, unsigned missingLevel) {
    // Only the first numRequired entries are checked; with two keys and numRequired 1, the second
    // may stay null.
    for (int k = 0; k < numRequired; ++k) {
        if (values[k] != nullptr) continue;
        if (RAS1_Sync(epb) & missingLevel) RAS1_Printf(epb, __LINE__, "%s", missingText);
        return false;
    }
    return true;
}

}  // namespace kx3keys
