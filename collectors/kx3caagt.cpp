// Collector of the CATTYPE table: the category types the management server
// knows, one row each, on the collector frame without a set-up call.
#include "collectors/kx3caagt.h"

#include <cstddef>

#include "collectors/kx3frame.h"

KX3_COLLECTOR_TRACE_POINTS(cattype)
KX3_COLLECTOR_LIFETIME(cattype)
KX3_COLLECTOR_NO_KEYS(cattype)

namespace {

using Record = kx3_cattype_data_t;
constexpr kx3_cell kCells[] = {
    {kx3_cell::Text, offsetof(Record, categtype), sizeof(Record::categtype), 1},
};
const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/GetAllCategoryType",
    nullptr,
    kx3frame::kNoBridgeKeyedText,
    nullptr,
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
};

}  // namespace

void kx3_cattype_agent::TakeSample() { kx3_TakeJavaSample<kx3_cattype_base, Record>(*this, kRequest, epbTakeSample); }
