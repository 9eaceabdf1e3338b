// Collector of the PCYAGTITOH table: the instance history of the agents,
// read from the product database, one row per result row of
// DatabaseAgentITOH.
#include "collectors/kx3ihagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtitoh)
KX3_COLLECTOR_LIFETIME(pcyagtitoh)
KX3_COLLECTOR_NO_KEYS(pcyagtitoh)

namespace {

using Record = kx3_pcyagtitoh_data_t;

constexpr kx3_cell kCells[] = {
    KX3_TEXT_CELL(instdat, 1),    KX3_TEXT_CELL(insttype, 2),   KX3_TEXT_CELL(pcygrpname, 3),
    KX3_TEXT_CELL(pcygrpid, 4),   KX3_TEXT_CELL(pcyname, 5),    KX3_TEXT_CELL(pcyid, 6),
    KX3_TEXT_CELL(relmapid, 7),   KX3_TEXT_CELL(agtname, 8),    KX3_TEXT_CELL(appname, 9),
    KX3_TEXT_CELL(appid, 10),     KX3_TEXT_CELL(username, 11),  KX3_TEXT_CELL(userid, 12),
    KX3_TEXT_CELL(tranname, 13),  KX3_TEXT_CELL(tranid, 14),    KX3_TEXT_CELL(categtype, 15),
    KX3_TEXT_CELL(instrootid, 17), KX3_INT_CELL(instid, 16),    KX3_INT_CELL(resptim, 18),
};

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DatabaseAgentITOH",
    kx3frame::SetUpDatabaseHistory,
    kx3frame::kNoBridgeText,
    nullptr,  // no keys
    offsetof(Record, sdate_time),
    kCells,
    static_cast<int>(sizeof kCells / sizeof kCells[0]),
    nullptr,  // key
    0,        // one row per result row
    nullptr,  // nothing derived
    true,     // "Database call returns rows." for every row
    true,     // counted
};

}  // namespace

void kx3_pcyagtitoh_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtitoh_base, Record>(*this, kRequest, epbTakeSample);
}
