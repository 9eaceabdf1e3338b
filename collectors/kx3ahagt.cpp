// Collector of the PCYAGTOTOH table: the aggregate history of the agents,
// read from the product database, one row per result row of
// DatabaseAgentOTOH.
#include "collectors/kx3ahagt.h"

#include "collectors/kx3cells.h"
#include "collectors/kx3frame.h"

KX3_COLLECTOR_TRACE_POINTS(pcyagtotoh)
KX3_COLLECTOR_LIFETIME(pcyagtotoh)
KX3_COLLECTOR_NO_KEYS(pcyagtotoh)

namespace {

using Record = kx3_pcyagtotoh_data_t;

constexpr kx3_cell kCells[] = {
    KX3_TEXT_CELL(colltimdat, 1),
    KX3_TEXT_CELL(pcygrpname, 10),
    KX3_TEXT_CELL(pcygrpid, 11),
    KX3_TEXT_CELL(pcyname, 12),
    KX3_TEXT_CELL(pcyid, 13),
    KX3_TEXT_CELL(relmapid, 14),
    KX3_TEXT_CELL(agtname, 15),
    KX3_TEXT_CELL(appname, 16),
    KX3_TEXT_CELL(appid, 17),
    KX3_TEXT_CELL(username, 18),
    KX3_TEXT_CELL(userid, 19),
    KX3_TEXT_CELL(tranname, 20),
    KX3_TEXT_CELL(tranid, 21),
    KX3_TEXT_CELL(categtype, 24),
    KX3_INT_CELL(colltimspn, 2),
    KX3_FIGURE_CELL(avgresptim, 3),
    KX3_FIGURE_CELL(minresptim, 4),
    KX3_FIGURE_CELL(maxresptim, 5),
    KX3_INT_CELL(totaltrans, 6),
    KX3_INT_CELL(thrshviols, 7),
    KX3_INT_CELL(failurect, 8),
    KX3_INT_CELL(abortct, 9),
    KX3_INT_CELL(aggrid, 22),
    KX3_INT_CELL(ava, 23),
    KX3_INT_CELL(succcount, 25),
};

const kx3_java_request kRequest = {
    "com/vorn/halden/kx3/DatabaseAgentOTOH",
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

void kx3_pcyagtotoh_agent::TakeSample() {
    kx3_TakeJavaSample<kx3_pcyagtotoh_base, Record>(*this, kRequest, epbTakeSample);
}
