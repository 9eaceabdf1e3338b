// Row objects: identity, the manager's list, the row buffer, dispatching
// rows to the requester and the trace dump.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "hoa.h"
#include "hoa_internal.h"
#include "hoa_request.h"
#include "ras1.h"

namespace {

// Rows added each time the buffer grows; InsertRow falls back to 1 when allocIncrement_ is not
// positive.
constexpr int kDefaultAllocIncrement = 10;
// Shared by every row object and starting at 1; fetch_add gives row objects built on different
// threads distinct ids.
std::atomic<unsigned> g_nextRowObjectId{1};

}  // namespace

// A row object joins its manager's row object list under the table lock, and leaves it in the
// destructor under the same lock.
cthoa::cthoa(RequestDetail* detail, ContextInfo* info, TableManager* manager)
    : detail_(detail),
      info_(info),
      manager_(manager),
      id_(g_nextRowObjectId.fetch_add(1)),
      handle_(static_cast<unsigned>(hoa::internal::NewHandle())),
      nextFilter_(0),
      rows_(nullptr),
      rowCount_(0),
      rowsAllocated_(0),
      allocIncrement_(kDefaultAllocIncrement),
      rowLength_(0),
      rowBytes_(0) {
    // Without a manager the object is never listed, and the destructor skips removal on the same
    // test.
    if (!manager_) return;
    // Held by a guard: the list allocates, and an allocation failure must
    // not leave the table locked for ever.
    std::lock_guard<std::mutex> lock(manager_->GetLock()->mutex);
    manager_->GetRowObjectList()->Append(this);
}

cthoa::~cthoa() {
    // The framework unlinks the objects it owns before destroying them; this
    // covers row objects destroyed by their creator.
    if (manager_) {
        BSS1_GetLock(manager_->GetLock());
        manager_->GetRowObjectList()->Remove(this);
        BSS1_ReleaseLock(manager_->GetLock());
    }
    // rows_ stays null until the first InsertRow, and freeing null does nothing.
    std::free(rows_);
}

void cthoa::PrintSelf() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "PrintSelf");
    // The dump is written only when the detail level is on for this unit.
    if (!(RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)) return;
    RAS1_Printf(epb, __LINE__, "cthoa @%p <%u,%u>\n", static_cast<void*>(this), id_, handle_);
    RAS1_Printf(epb, __LINE__, "\t::appl=%s,table=%s,interval=%d,samptype=%d\n",
                manager_ ? manager_->GetApplicationName() : "", manager_ ? manager_->GetTableName() : "",
                GetInterval() * 1000, GetSampleType());
    DumpThresholds();
    RAS1_Printf(epb, __LINE__, "\t_data {\n");
    RAS1_Printf(epb, __LINE__, "\t\tcount=%d, allocated=%d, allocSize=%d\n", rowCount_, rowsAllocated_,
                allocIncrement_);
    // The rows, field by field as the columns describe them.
    const int columns = NumColumns();
    // With no row length set, no rows are dumped.
    for (int r = 0; r < rowCount_ && rowLength_ > 0; ++r) {
        const size_t start = static_cast<size_t>(r) * static_cast<size_t>(rowLength_);
        // A count set beyond the buffer stops the dump at the last whole row: 20-byte rows in a
        // 60-byte buffer with count 5 stop at r = 3, since 60 + 20 > 60.
        if (start + static_cast<size_t>(rowLength_) > rowBytes_) break;
        const char* row = rows_ + start;
        RAS1_Printf(epb, __LINE__, "\t\t{\n");
        for (int c = 0; c < columns; ++c) {
            ColumnInfo column{};
            // Columns whose info cannot be had, that have no name, or that end past the row are
            // left out.
            if (GetColumnInfo(&column, c) != 0 || !column.name || column.offset + column.length > rowLength_) continue;
            // Only 4-byte integers print as numbers; every other field prints as exactly length
            // bytes through %.*s, so it needs no zero terminator.
            if (column.type == COLUMN_TYPE_INTEGER && column.length == sizeof(int32_t)) {
                int32_t value = 0;
                std::memcpy(&value, row + column.offset, sizeof value);
                RAS1_Printf(epb, __LINE__, "\t\t%s=%d\n", column.name, value);
            } else {
                RAS1_Printf(epb, __LINE__, "\t\t%s=\"%.*s\"\n", column.name, static_cast<int>(column.length),
                            row + column.offset);
            }
        }
        RAS1_Printf(epb, __LINE__, "\t\t}\n");
    }
    RAS1_Printf(epb, __LINE__, "}\n");
}

// With no columns, PrintSelf prints no fields and every GetColumnInfo index is refused.
int cthoa::NumColumns() { return 0; }

int cthoa::GetColumnInfo(ColumnInfo*, int) { return HOA_STATUS_BAD_COLUMN; }

// No commands are defined for row objects: the reply is empty.
int cthoa::ExecuteCommand(char*, int, char* reply) {
    // The reply is emptied so a caller reading it finds an empty string, not old contents.
    if (reply) reply[0] = '\0';
    return HOA_STATUS_FAILED;
}

int cthoa::ColumnIsException(char*, char*, _IntfOper, char*) { return 0; }

int cthoa::CommandCompleted(CthoaAutomationCapsule*) { return 0; }

int cthoa::InsertRow(char* row) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "InsertRow");
    // A row length must be set before any row can be stored.
    if (!row || rowLength_ <= 0 || rowCount_ < 0) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: row refused, row length %d, count %d.\n", rowLength_, rowCount_);
        return HOA_STATUS_ROW_REFUSED;
    }
    const size_t length = static_cast<size_t>(rowLength_);
    const size_t count = static_cast<size_t>(rowCount_);
    // Growth example: 20-byte rows, 10 rows held, increment 10, 200 bytes: 11 × 20 = 220 > 200, so
    // the buffer becomes 20 rows, 400 bytes, with bytes 200 to 399 zeroed.
    if ((count + 1) * length > rowBytes_) {
        const size_t increment = allocIncrement_ > 0 ? static_cast<size_t>(allocIncrement_) : 1;
        const size_t rows = count + increment;
        // The new row total must fit the int rowsAllocated_, and its byte size must fit size_t.
        if (rows > static_cast<size_t>(std::numeric_limits<int>::max()) ||
            rows > std::numeric_limits<size_t>::max() / length) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: row buffer full.\n");
            return HOA_STATUS_ROW_REFUSED;
        }
        char* grown = static_cast<char*>(std::realloc(rows_, rows * length));
        // On failure realloc leaves the old buffer in place, so the rows already held stay valid.
        if (!grown) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: no memory for %zu rows of %zu bytes.\n", rows, length);
            return HOA_STATUS_ROW_REFUSED;
        }
        // Zeroed, so that a count set beyond the rows inserted never hands
        // out stale memory.
        std::memset(grown + rowBytes_, 0, rows * length - rowBytes_);
        rows_ = grown;
        rowBytes_ = rows * length;
        rowsAllocated_ = static_cast<int>(rows);
    }
    // Each row is a copy of rowLength_ bytes at row index count; the caller keeps its own row.
    std::memcpy(rows_ + count * length, row, length);
    ++rowCount_;
    return HOA_STATUS_OK;
}

// The rows stay in this object after delivery; Deliver copies them into the request.
int cthoa::Dispatch() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "Dispatch");
    unsigned level = RAS1_Sync(epb);
    if (!detail_) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: row object %u has no requester.\n", id_);
        return HOA_STATUS_NO_REQUESTER;
    }
    // A count set beyond the buffer is cut to what the buffer holds.
    int count = rowCount_ < 0 ? 0 : rowCount_;
    // Cut example: 20-byte rows, 60-byte buffer, count 5 gives 3 rows delivered; a negative count
    // delivers none.
    if (rowLength_ <= 0) count = 0;
    else if (static_cast<size_t>(count) * static_cast<size_t>(rowLength_) > rowBytes_)
        count = static_cast<int>(rowBytes_ / static_cast<size_t>(rowLength_));
    // Deliver refuses rows whose length differs from rows already waiting in the request.
    if (!detail_->Deliver(rows_, count, rowLength_)) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: row length of request %lu changed within one sample.\n", detail_->id);
        return HOA_STATUS_FAILED;
    }
    if (level & RAS1_LEVEL_ROW) RAS1_Printf(epb, __LINE__, "Dispatched %d rows of request %lu.\n", count, detail_->id);
    return HOA_STATUS_OK;
}

// Without a requester the object reports an on-demand sample with interval 0.
int cthoa::GetSampleType() const { return detail_ ? detail_->sampleType : HOA_SAMPLE_ON_DEMAND; }

int cthoa::GetInterval() const { return detail_ ? detail_->interval : 0; }

// One filter per condition, all joined by AND, built in the order of the conditions.
RequestDetail::RequestDetail(unsigned long requestId, std::string tableName, std::vector<RequestCondition> where)
    : id(requestId), table(std::move(tableName)), conditions(std::move(where)) {
    filters.reserve(conditions.size());
    for (const RequestCondition& condition : conditions) {
        FLT1_FILTERINFO filter{};
        filter.logicalOperator = FLT1_LOGICAL_AND;
        filter.compareOperator = static_cast<uint16_t>(condition.op);
        // Each filter points into the column names, texts and numbers held in conditions, so they
        // must stay unchanged while the filters are used.
        filter.columnName = const_cast<char*>(condition.column.c_str());
        filter.dataType = condition.dataType;
        if (condition.dataType == FLT1_TYPE_INTEGER) {
            filter.valueLength = sizeof(int32_t);
            filter.value = reinterpret_cast<char*>(const_cast<int32_t*>(&condition.number));
        } else {
            filter.valueLength = static_cast<uint16_t>(condition.text.size());
            filter.value = const_cast<char*>(condition.text.data());
        }
        filters.push_back(filter);
    }
}

bool RequestDetail::Deliver(const char* rows, int count, int rowLength) {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    // An empty delivery succeeds without touching what is waiting.
    if (count <= 0 || rowLength <= 0 || !rows) return true;
    // The first non-empty delivery fixes the row length until TakeDelivered resets it.
    if (deliveredCount_ > 0 && deliveredRowLength_ != rowLength) return false;
    deliveredRowLength_ = rowLength;
    delivered_.insert(delivered_.end(), rows, rows + static_cast<size_t>(count) * static_cast<size_t>(rowLength));
    deliveredCount_ += count;
    return true;
}

void RequestDetail::TakeDelivered(std::vector<char>* rows, int* count, int* rowLength) {
    std::lock_guard<std::mutex> lock(deliveryMutex_);
    rows->swap(delivered_);
    // After the swap delivered_ holds the caller's old contents; clearing it keeps them from being
    // handed out again.
    delivered_.clear();
    *count = deliveredCount_;
    *rowLength = deliveredRowLength_;
    deliveredCount_ = 0;
    deliveredRowLength_ = 0;
}
