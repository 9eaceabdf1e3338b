// The 38 tables as the framework and the collectors see them: for every table
// the row record kx3_<t>_data_t, the manager kx3_<t>_manager, the row-object
// base kx3_<t>_base, the globals and the registration function
// kx3_<t>_init(). All of it is produced from kx3catalogue.def.
#pragma once

#include <cstdint>

#include "hoa.h"
#include "tables/kx3catalogue.h"

// Row records: one field per column, in column order. Text fields are
// exactly their width and carry no terminator when full; integers are 32-bit
// and 4-aligned, so the compiler's natural padding is the catalogue's.
#define KX3_TABLE(t, TABLE, cc, version, date) struct kx3_##t##_data_t {
#define KX3_CHAR(NAME, label, offset, width, role) char label[width];
#define KX3_TEXT(NAME, label, offset, width, role) char label[width];
#define KX3_INT(NAME, label, offset) int32_t label;
#define KX3_END_TABLE(t, n) };
#include "tables/kx3catalogue.def"

// Makes a row object of a table: its collector, constructed and keyed by
// TakeSampleConstructor. Collectors live in the layer above this one, which
// connects one maker to each table (kx3_ConnectCollectors) before the tables
// are registered.
using kx3_row_maker = cthoa* (*)(RequestDetail* detail, ContextInfo* info, TableManager* manager);

// Classes, globals and registration. Virtual slots of kx3_<t>_manager:
// destructor, Shutdown (inherited), CreateCthoa. Virtual slots of
// kx3_<t>_base: those of cthoa in cthoa's order, then AddData, the only one
// it adds. TakeSample stays pure: the collector kx3_<t>_agent defines it.
#define KX3_TABLE(t, TABLE, cc, version, date)                                                   \
    class kx3_##t##_manager : public TableManager {                                               \
    public:                                                                                       \
        kx3_##t##_manager(const char* application, const char* table);                            \
        ~kx3_##t##_manager() override;                                                            \
        cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override;                    \
        /* Pushes rows to every open request of the table; nothing in the agent calls it. */      \
        static int EventArrived(kx3_##t##_data_t* rows, int count);                               \
        int AddDataToEvent(kx3_##t##_data_t* rows, int count);                                    \
    };                                                                                            \
                                                                                                  \
    class kx3_##t##_base : public cthoa {                                                         \
    public:                                                                                       \
        kx3_##t##_base(RequestDetail* detail, ContextInfo* info, TableManager* manager);          \
        void PrintSelf() override;                                                                \
        int NumColumns() override;                                                                \
        int GetColumnInfo(ColumnInfo* info, int index) override;                                  \
        int ColumnIsException(char* row, char* column, _IntfOper op, char* value) override;       \
        /* Offers each row to the request's thresholds and inserts those that pass; */            \
        /* 0, or the first non-zero InsertRow status, after which nothing more is inserted. */    \
        virtual int AddData(kx3_##t##_data_t* rows, int count);                                   \
    };                                                                                            \
                                                                                                  \
    extern const char* const kx3_##t##_application;                                              \
    extern const char* const kx3_##t##_table;                                                     \
    extern const char* const kx3_##t##_ident;                                                     \
    extern kx3_##t##_manager* kx3_##t##_static_manager;                                           \
    /* What CreateCthoa makes the row object with; null until a collector is connected. */       \
    extern kx3_row_maker kx3_##t##_row_maker;                                                     \
    /* Creates and registers the table's manager: the framework's status. */                     \
    int kx3_##t##_init();
#include "tables/kx3catalogue.def"
