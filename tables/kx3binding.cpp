// The work behind every table's manager and row-object base.
#include "tables/kx3binding.h"
#include "ras1_flow.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kx3binding {

namespace {

// Rows the row buffer grows by; ConstructBase gives this same increment to every table's row
// objects.
constexpr int kAllocIncrementRows = 10;

// Any column type other than integer counts as a fixed-width text field, both in the threshold
// test and in the trace dump.
bool IsText(const kx3_column_def& column) { return column.type != COLUMN_TYPE_INTEGER; }

// Takes the manager's BSS1 lock on construction and releases it in the destructor, so the lock is
// let go however the scope ends; copying is deleted so it cannot be released twice.
class ManagerLock {
public:
    explicit ManagerLock(TableManager& manager) : lock_(manager.GetLock()) { BSS1_GetLock(lock_); }
    ~ManagerLock() { BSS1_ReleaseLock(lock_); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;

private:
    BSS1_Lock* lock_;
};

// memcpy rather than a cast, because a column offset inside a record need not be aligned for
// int32_t.
int32_t ReadInteger(const char* field) {
    int32_t value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

}  // namespace

void ConstructBase(cthoa& row, int rowLength, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    row.SetRowLength(rowLength);
    row.SetAllocIncrement(kAllocIncrementRows);
}

int AddData(cthoa& row, char* rows, int count, int rowLength, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    int status = 0;
    for (int i = 0; i < count && status == 0; ++i) {
        // Record i starts i*rowLength bytes in: with rowLength 40, row 2 begins at byte 80. The
        // product is taken in size_t so a large count cannot overflow int.
        char* record = rows + static_cast<size_t>(i) * static_cast<size_t>(rowLength);
        if (row.CheckForException(record) == 0) continue;  // not for this request
        if (level & RAS1_LEVEL_ROW) RAS1_Printf(epb, __LINE__, "Passing row %d to InsertRow().", i);
        status = row.InsertRow(record);
    }
    return status;
}

int ColumnIsException(cthoa& row, const kx3_table_def& def, char* record, const char* column,
                      _IntfOper op, char* value) {
    // A null record or column name gives 0, the same answer as a column the table lacks.
    if (record == nullptr || column == nullptr) return 0;
    for (int i = 0; i < def.numColumns; ++i) {
        const kx3_column_def& c = def.columns[i];
        // Matches the request's column against c.name, while GetColumnInfo and PrintSelf report
        // c.label; the first column with that name decides.
        if (std::strcmp(column, c.name) != 0) continue;
        if (IsText(c)) return row.IsException(op, record + c.offset, value, c.width);
        // An integer column's stored value is widened to long before the test.
        return row.IsException(op, static_cast<long>(ReadInteger(record + c.offset)), value);
    }
    return 0;
}

int GetColumnInfo(const kx3_table_def& def, int numColumns, ColumnInfo* info, int index) {
    // The index must fit both the caller's count and the catalogue's, so a count larger than the
    // definition cannot read past its columns.
    if (index < 0 || index >= numColumns || index >= def.numColumns || info == nullptr)
        return static_cast<int>(HOA_STATUS_BAD_COLUMN);
    const kx3_column_def& c = def.columns[index];
    info->name = c.label;
    info->type = c.type;
    info->length = c.width;
    info->offset = c.offset;
    return 0;
}

void PrintSelf(cthoa& row, const kx3_table_def& def, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    // Nothing is printed below detail level; a row object without a manager prints empty
    // application and table names.
    if (level & RAS1_LEVEL_DETAIL) {
        TableManager* manager = row.GetManager();
        RAS1_Printf(epb, __LINE__, "%s @%p <%u,%u>\n", def.baseClass, static_cast<void*>(&row), row.GetId(),
                    row.GetHandle());
        RAS1_Printf(epb, __LINE__, "\t::appl=%s,table=%s,interval=%d,samptype=%d\n",
                    manager ? manager->GetApplicationName() : "", manager ? manager->GetTableName() : "",
                    row.GetInterval() * 1000, row.GetSampleType());
        row.DumpThresholds();
        RAS1_Printf(epb, __LINE__, "\t_data {\n");
        RAS1_Printf(epb, __LINE__, "\t\tcount=%d, allocated=%d, allocSize=%d\n", row.GetRowCount(),
                    row.GetRowsAllocated(), row.GetAllocIncrement());
        const char* rows = row.GetRows();
        // With no row buffer only the surrounding braces are printed.
        for (int i = 0; rows != nullptr && i < row.GetRowCount(); ++i) {
            const char* record = rows + static_cast<size_t>(i) * static_cast<size_t>(row.GetRowLength());
            RAS1_Printf(epb, __LINE__, "\t\t{\n");
            for (int c = 0; c < def.numColumns; ++c) {
                const kx3_column_def& column = def.columns[c];
                if (IsText(column))
                    RAS1_Printf(epb, __LINE__, "\t\t%s=\"%.*s\"\n", column.label, static_cast<int>(column.width),
                                record + column.offset);
                else
                    RAS1_Printf(epb, __LINE__, "\t\t%s=%d\n", column.label,
                                static_cast<int>(ReadInteger(record + column.offset)));
            }
            RAS1_Printf(epb, __LINE__, "\t\t}\n");
        }
        RAS1_Printf(epb, __LINE__, "}\n");
    }
}

int AddDataToEvent(TableManager& manager, AddDataFn addData, char* rows, int count) {
    int result = 0;
    ManagerLock lock(manager);  // the manager's lock first, then each row object's handle
    CthoaListIter rowObjects(*manager.GetRowObjectList());
    while (cthoa* row = rowObjects.Next()) {
        // Each row object's handle is taken before its rows are added and dropped only after
        // Dispatch.
        cthoa::UseHandle(row->GetHandle());
        addData(*row, rows, count);  // each request filters by its own thresholds
        // A failing Dispatch does not stop the loop: every later row object still gets the rows.
        int status = row->Dispatch();
        if (status != 0) result = status;
        // Clears the row object's rows after Dispatch so the next event starts from an empty
        // buffer.
        row->SetRowCount(0);
        RES1_Drop(row->GetHandle());
    }
    return result;
}

int EventArrived(TableManager* manager, int (*push)(TableManager&, char*, int), char* rows, int count,
                 RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    // A table whose manager was never made accepts the event and returns 0 without handing rows to
    // anyone.
    int result = manager == nullptr ? 0 : push(*manager, rows, count);
    return result;
}

cthoa* MakeRow(kx3_row_maker maker, const char* table, RequestDetail* detail, ContextInfo* info,
               TableManager* manager) {
    // Only a program that registers tables without connecting the collectors
    // gets here: a fault of the program, not of the request.
    if (maker == nullptr) throw std::logic_error(std::string("no collector is connected to table ") + table);
    return maker(detail, info, manager);
}

int Register(TableManager* manager) {
    if (manager == nullptr) return static_cast<int>(HOA_STATUS_NO_MANAGER);
    // The framework's registration status is returned as an int, unchanged.
    return static_cast<int>(TableManager::RegisterWithManager(manager));
}

}  // namespace kx3binding
