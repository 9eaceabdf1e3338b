// Keyed collectors take their filter keys from the request once, when the
// row object is created: every condition on a key's column supplies that key,
// whatever it compares. The keys are heap copies without trailing blanks,
// owned by the collector and released when the request ends.
#pragma once

#include <functional>

#include "hoa.h"
#include "ras1.h"

// One key of a keyed collector: the column that supplies it and the
// collector's member that holds it (null, or a copy released with free).
struct kx3_filter_key {
    const char* column;  // "PCYGRPID", "PCYID", "AGTID", ...
    char** value;
};

namespace kx3keys {

constexpr const char* kMissingText = "Error: Missing arguments";

// TakeSampleConstructor's work: every key to null, then each condition of
// the request traced at detail level and, when its column is a key's column
// (exact, case-sensitive), copied into that key. A later condition on the
// same column replaces an earlier one. epb is the caller's
// TakeSampleConstructor trace point, which traces its own entry and exit.
void Take(cthoa& row, const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb);

// The framework's filter walk as Take reads it: cthoa::GetFilterInfo, 0 with
// the next condition, any other status (63 at the normal end) when there is
// none to read.
using FilterSource = std::function<int(FLT1_FILTERINFO**)>;
void TakeFrom(const FilterSource& next, const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb);

// TakeSampleDestructor's work: frees every key that is held.
void Release(const kx3_filter_key* keys, int numKeys);

// True when every key is held (an empty key counts as held). Otherwise traces
// missingText at the given level in the sample's trace point and returns false.
bool Present(const kx3_filter_key* keys, int numKeys, RAS1_EPB& epb, const char* missingText = kMissingText,
             unsigned missingLevel = RAS1_LEVEL_ERROR);

// The same for a collector whose key members are one array: key k is
// values[k], supplied by the column columns[k].
void Take(cthoa& row, const char* const* columns, char** values, int numKeys, RAS1_EPB& epb);
void Release(char** values, int numKeys);
// True when the first numRequired keys are held.
bool Present(char* const* values, int numRequired, RAS1_EPB& epb, const char* missingText = kMissingText,
             unsigned missingLevel = RAS1_LEVEL_ERROR);

}  // namespace kx3keys
