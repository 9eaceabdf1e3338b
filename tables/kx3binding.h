// The binding that every table shares: the work behind each table's manager
// and row-object base, written once and driven by the table's catalogue
// entry. KX3_BIND_TABLE(t) defines one table's globals, trace points,
// registration function, manager and base from it.
#pragma once

#include <new>

#include "hoa.h"
#include "ras1.h"
#include "tables/kx3catalogue.h"
#include "tables/kx3tables.h"
#include "tables/kx3trace.h"

namespace kx3binding {

// Row-object base constructor: fixes the row length and the allocation
// increment of the row buffer.
void ConstructBase(cthoa& row, int rowLength, RAS1_EPB& epb);

// Offers count rows of rowLength bytes to the request's thresholds and
// inserts those that pass, in order; stops at the first non-zero InsertRow
// status and returns it (0 otherwise).
int AddData(cthoa& row, char* rows, int count, int rowLength, RAS1_EPB& epb);

// The framework's threshold test of one column: the stored integer, or the
// text field at its full width. 0 for a column the table does not have.
int ColumnIsException(cthoa& row, const kx3_table_def& def, char* record, const char* column,
                      _IntfOper op, char* value);

// Describes column index; HOA_STATUS_BAD_COLUMN outside 0..numColumns-1.
int GetColumnInfo(const kx3_table_def& def, int numColumns, ColumnInfo* info, int index);

// Dumps the row object, its thresholds and its rows to the trace (detail).
void PrintSelf(cthoa& row, const kx3_table_def& def, RAS1_EPB& epb);

// Hands rows to every open request of the manager's table under the
// manager's lock and dispatches each: the last non-zero Dispatch status, or 0.
using AddDataFn = int (*)(cthoa& row, char* rows, int count);
int AddDataToEvent(TableManager& manager, AddDataFn addData, char* rows, int count);

// Pushes rows through the table's manager; 0 when there is none yet.
int EventArrived(TableManager* manager, int (*push)(TableManager&, char*, int), char* rows, int count,
                 RAS1_EPB& epb);

// CreateCthoa's work: the row object made by the table's row maker. Throws
// std::logic_error naming the table when no collector is connected to it.
cthoa* MakeRow(kx3_row_maker maker, const char* table, RequestDetail* detail, ContextInfo* info,
               TableManager* manager);

// Registers a manager just made for the table. HOA_STATUS_NO_MANAGER when
// none was made; otherwise the framework's status.
int Register(TableManager* manager);

}  // namespace kx3binding

// One table's binding.
#define KX3_BIND_TABLE(t)                                                                         \
    const char* const kx3_##t##_application = KX3_APPLICATION;                                    \
    const char* const kx3_##t##_table = kx3_##t##_table_name;                                     \
    const char* const kx3_##t##_ident = kx3_##t##_ident_text;                                     \
    kx3_##t##_manager* kx3_##t##_static_manager = nullptr;                                        \
    kx3_row_maker kx3_##t##_row_maker = nullptr;                                                  \
                                                                                                  \
    namespace {                                                                                   \
    RAS1_EPB epbEventArrived(kx3_##t##_binding_unit, "EventArrived", KX3_TRACE_BUILD);            \
    RAS1_EPB epbAddData(kx3_##t##_binding_unit, "AddData", KX3_TRACE_BUILD);                      \
    RAS1_EPB epbPrintSelf(kx3_##t##_binding_unit, "PrintSelf", KX3_TRACE_BUILD);                  \
    RAS1_EPB epbBase(kx3_##t##_binding_unit, "kx3_" #t "_base", KX3_TRACE_BUILD);                 \
    }                                                                                             \
                                                                                                  \
    int kx3_##t##_init() {                                                                        \
        /* Called again after the framework forgot its tables, it registers the same */           \
        /* manager once more rather than losing it to a new one. */                               \
        if (kx3_##t##_static_manager == nullptr)                                                  \
            kx3_##t##_static_manager =                                                            \
                new (std::nothrow) kx3_##t##_manager(kx3_##t##_application, kx3_##t##_table);     \
        return kx3binding::Register(kx3_##t##_static_manager);                                    \
    }                                                                                             \
                                                                                                  \
    kx3_##t##_manager::kx3_##t##_manager(const char* application, const char* table)              \
        : TableManager(application, table) {}                                                     \
    kx3_##t##_manager::~kx3_##t##_manager() = default;                                            \
                                                                                                  \
    cthoa* kx3_##t##_manager::CreateCthoa(RequestDetail* detail, ContextInfo* info) {             \
        return kx3binding::MakeRow(kx3_##t##_row_maker, kx3_##t##_table, detail, info, this);     \
    }                                                                                             \
                                                                                                  \
    int kx3_##t##_manager::EventArrived(kx3_##t##_data_t* rows, int count) {                      \
        return kx3binding::EventArrived(                                                          \
            kx3_##t##_static_manager,                                                             \
            [](TableManager& manager, char* data, int n) {                                        \
                return static_cast<kx3_##t##_manager&>(manager).AddDataToEvent(                   \
                    reinterpret_cast<kx3_##t##_data_t*>(data), n);                                \
            },                                                                                    \
            reinterpret_cast<char*>(rows), count, epbEventArrived);                               \
    }                                                                                             \
                                                                                                  \
    int kx3_##t##_manager::AddDataToEvent(kx3_##t##_data_t* rows, int count) {                    \
        return kx3binding::AddDataToEvent(                                                        \
            *this,                                                                                \
            [](cthoa& row, char* data, int n) {                                                   \
                return static_cast<kx3_##t##_base&>(row).AddData(                                 \
                    reinterpret_cast<kx3_##t##_data_t*>(data), n);                                \
            },                                                                                    \
            reinterpret_cast<char*>(rows), count);                                                \
    }                                                                                             \
                                                                                                  \
    kx3_##t##_base::kx3_##t##_base(RequestDetail* detail, ContextInfo* info, TableManager* manager) \
        : cthoa(detail, info, manager) {                                                          \
        kx3binding::ConstructBase(*this, sizeof(kx3_##t##_data_t), epbBase);                      \
    }                                                                                             \
    void kx3_##t##_base::PrintSelf() { kx3binding::PrintSelf(*this, kx3_##t##_def, epbPrintSelf); } \
    int kx3_##t##_base::NumColumns() { return kx3_##t##_def.numColumns; }                         \
    int kx3_##t##_base::GetColumnInfo(ColumnInfo* info, int index) {                              \
        return kx3binding::GetColumnInfo(kx3_##t##_def, NumColumns(), info, index);               \
    }                                                                                             \
    int kx3_##t##_base::ColumnIsException(char* row, char* column, _IntfOper op, char* value) {   \
        return kx3binding::ColumnIsException(*this, kx3_##t##_def, row, column, op, value);       \
    }                                                                                             \
    int kx3_##t##_base::AddData(kx3_##t##_data_t* rows, int count) {                              \
        return kx3binding::AddData(*this, reinterpret_cast<char*>(rows), count,                   \
                                   sizeof(kx3_##t##_data_t), epbAddData);                         \
    }
