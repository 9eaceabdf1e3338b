// The collector frame: the steps every Java collector runs for one sample.
#include "collectors/kx3frame.h"

#include <cstddef>
#include <cstring>
#include <ctime>

#include "base/kx3settings.h"
#include "jni/kx3sjni.h"
#include "util/kx3util.h"

#include "tables/kx3tables.h"

// Every record has the two fields the frame fills as the frame fills them.
#define KX3_TABLE(t, TABLE, cc, version, date)                                                   \
    static_assert(offsetof(kx3_##t##_data_t, originnode) == 0 &&                                  \
                      sizeof(kx3_##t##_data_t::originnode) == kx3frame::kOriginNodeWidth,         \
                  "ORIGINNODE of " #TABLE);                                                       \
    static_assert(sizeof(kx3_##t##_data_t::sdate_time) == kx3frame::kStampWidth, "SDATE_TIME of " #TABLE);
#include "tables/kx3catalogue.def"
#include "ras1_flow.h"

namespace kx3frame {

namespace {

// The 16-character time of a row. Formatting the local time is the dearest
// step of a row, so it is done once per second of the sample, not per row.
class RowClock {
public:
    void Stamp(char* field) {
        const time_t now = std::time(nullptr);
        if (now != second_) {
            TimeSince70ToTremac(static_cast<long>(now), text_);
            second_ = now;
        }
        std::memcpy(field, text_, kStampWidth);
    }

private:
    time_t second_ = static_cast<time_t>(-1);
    char text_[kStampWidth] = {};
};

void FillCell(SimpleJNI& bridge, const kx3_cell& cell, const cthoa& rowObject, const kx3_java_request& request,
              char* record, int row, RowClock& clock) {
    char* field = record + cell.offset;
    switch (cell.kind) {
        case kx3_cell::Text:
            bridge.getElementString(field, cell.width, row, cell.column);
            break;
        case kx3_cell::Integer: {
            int32_t value = bridge.getElementInt(row, cell.column);
            std::memcpy(field, &value, sizeof value);
            break;
        }
        case kx3_cell::Now:
            clock.Stamp(field);
            break;
        case kx3_cell::Key: {
            const char* key = request.key != nullptr ? request.key(rowObject, cell.column) : nullptr;
            KX3_CopyPad(field, cell.width, key != nullptr ? key : "");
            break;
        }
        case kx3_cell::IntegerNoneAsZero: {
            int32_t value = bridge.getElementInt(row, cell.column);
            if (value == -1) value = 0;
            std::memcpy(field, &value, sizeof value);
            break;
        }
    }
}

}  // namespace

int SetUpDatabase(SimpleJNI& bridge, cthoa& /*row*/) {
    return bridge.setupDB(KX3_InstanceHistDataFile, KX3_AggregateHistDataFile, KX3_DatabaseType,
                          KX3_DatabaseHostName, KX3_DatabasePort, KX3_DatabaseName, KX3_DatabaseUserId,
                          KX3_DatabasePassword);
}

int SetUpDatabaseHistory(SimpleJNI& bridge, cthoa& /*row*/) {
    return bridge.setupDBH(KX3_InstanceHistDataFile, KX3_AggregateHistDataFile, KX3_DatabaseType,
                           KX3_DatabaseHostName, KX3_DatabasePort, KX3_DatabaseName, KX3_DatabaseUserId,
                           KX3_DatabasePassword);
}

void TakeSample(cthoa& row, const kx3_java_request& request, char* record, size_t recordSize, AddRowFn addRow,
                RAS1_EPB& epb) {
    SampleStart sample(epb);
    const unsigned level = sample.level;

    if (request.ready != nullptr && !request.ready(row, epb)) {
        return;
    }

    std::memset(record, 0, recordSize);

    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    if (bridge == nullptr) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "%s", request.noBridgeText);
        return;
    }
    // Each failing step has traced its own cause; the sample ends without rows.
    if (!bridge->setUpRequest(request.javaClass)) {
        return;
    }
    if (request.setUp != nullptr && !request.setUp(*bridge, row)) {
        return;
    }
    if (!bridge->makeRequest()) {
        return;
    }
    const int rows = bridge->getNumberRows();  // 0 also when the count failed
    if (rows <= 0) {
        return;
    }

    // A property collector builds its fixed set of rows from result row 0.
    const bool properties = request.propertyRows > 0;
    const int rowsToBuild = properties ? request.propertyRows : rows;
    RowClock clock;
    for (int i = 0; i < rowsToBuild; ++i) {
        const int resultRow = properties ? 0 : i;
        if (request.traceRows && (level & RAS1_LEVEL_DETAIL))
            RAS1_Printf(epb, __LINE__, "Database call returns rows.\n");
        const char* originNode = HOA_GetOriginnode();
        KX3_CopyPad(record, kOriginNodeWidth, originNode != nullptr ? originNode : "");
        clock.Stamp(record + request.sdateOffset);
        for (int c = 0; c < request.numCells; ++c)
            FillCell(*bridge, request.cells[c], row, request, record, resultRow, clock);
        if (request.finishRow != nullptr) request.finishRow(row, *bridge, record, i);
        addRow(row, record);  // a refused row does not end the sample
    }

    bridge->cleardataList();
    if (request.counted) SimpleJNI::global_agent_stats.AddRequest(sample.time);
}

}  // namespace kx3frame
