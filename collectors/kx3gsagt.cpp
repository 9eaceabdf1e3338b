// Collector of the PCYGRPSTAT table: the status of every policy group, one
// row per result row of DBLevelOne.
#include "collectors/kx3gsagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"
#include "collectors/kx3policyrow.h"

KX3_COLLECTOR_TRACE_POINTS(pcygrpstat)
KX3_COLLECTOR_LIFETIME(pcygrpstat)
KX3_COLLECTOR_NO_KEYS(pcygrpstat)

namespace {

using Record = kx3_pcygrpstat_data_t;

constexpr kx3_cell kCells[] = {
    KX3_TEXT_CELL(pcygrpname, 1), KX3_TEXT_CELL(pcygrpid, 2),   KX3_TEXT_CELL(statusdisp, 3),
    KX3_TEXT_CELL(status, 4),     KX3_TEXT_CELL(tmlastupld, 5), KX3_TEXT_CELL(tmlastevt, 6),
    KX3_TEXT_CELL(categtype, 18), KX3_TEXT_CELL(avastdisp, 19), KX3_TEXT_CELL(avastatus, 20),
    KX3_INT_CELL(agtava, 7),      KX3_INT_CELL(avavioevts, 8),  KX3_INT_CELL(avavioltns, 9),
    KX3_INT_CELL(perfvltn, 10),   KX3_INT_CELL(perfvltnev, 11), KX3_INT_CELL(totaltrans, 12),
    KX3_INT_CELL(violpcys, 13),   KX3_INT_CELL(totalpcys, 14),  KX3_INT_CELL(numhrs, 15),
    KX3_INT_CELL(agton, 16),      KX3_INT_CELL(agttot, 17),     KX3_INT_CELL(pctmv, 21),
    KX3_INT_CELL(pcttranava, 22), KX3_INT_CELL(pctthrvl, 23),   KX3_INT_CELL(categid, 24),
};

void FinishRow(cthoa& /*row*/, SimpleJNI& /*bridge*/, char* record, int /*index*/) {
    Record& data = *reinterpret_cast<Record*>(record);
    data.agtunava = kx3_AgentsUnavailable(data.agtava);
}

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DBLevelOne",
    nullptr,  // no set-up call
    kx3frame::kNoBridgeText,
    nullptr,  // no keys
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    nullptr,  // key
    0,        // one row per result row
    FinishRow,
    false,  // rows not traced
    true,   // counted
};

}  // namespace

void kx3_pcygrpstat_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcygrpstat_base, Record>(*this, kRequest, epbTakeSample);
}
