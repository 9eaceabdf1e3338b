// The catalogue in data form: for every table its names, banner, trace units
// and column descriptions, produced from kx3catalogue.def.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hoa.h"

struct kx3_column_def {
    const char* name;   // column name, upper case ("ORIGINNODE")
    const char* label;  // field label, lower case ("originnode")
    uint16_t type;      // COLUMN_TYPE_INTEGER, _CHARACTER or _TEXT
    uint16_t offset;    // byte offset in the row record
    uint16_t width;     // bytes
    bool key;           // a text column whose value names the row: a metric label
};

struct kx3_table_def {
    const char* application;     // "KX3"
    const char* table;           // "WRMAPP"
    const char* code;            // "wa"
    const char* ident;           // version banner
    const char* bindingUnit;     // trace unit of the binding, "zelx3wab"
    const char* collectorUnit;   // trace unit of the collector, "kx3waagt"
    const char* baseClass;       // "kx3_wrmapp_base"
    const kx3_column_def* columns;
    int numColumns;
};

constexpr const char KX3_APPLICATION[] = "KX3";

// The roles a text column may have in the catalogue; any other word does not build.
#define KX3_ROLE_KEY true
#define KX3_ROLE_PLAIN false

// Per table: kx3_<t>_table_name, kx3_<t>_code, the two trace unit names, the
// banner, kx3_<t>_columns[] and kx3_<t>_def.
#define KX3_TABLE(t, TABLE, cc, version, date)                                                   \
    inline constexpr char kx3_##t##_table_name[] = #TABLE;                                        \
    inline constexpr char kx3_##t##_code[] = #cc;                                                 \
    inline constexpr char kx3_##t##_binding_unit[] = "zelx3" #cc "b";                             \
    inline constexpr char kx3_##t##_collector_unit[] = "kx3" #cc "agt";                           \
    inline constexpr char kx3_##t##_ident_text[] =                                                \
        "@(#) HOA: KX3." #TABLE ", version: " version " on " date;                                \
    inline constexpr kx3_column_def kx3_##t##_columns[] = {
#define KX3_CHAR(NAME, label, offset, width, role) {#NAME, #label, COLUMN_TYPE_CHARACTER, offset, width, KX3_ROLE_##role},
#define KX3_TEXT(NAME, label, offset, width, role) {#NAME, #label, COLUMN_TYPE_TEXT, offset, width, KX3_ROLE_##role},
#define KX3_INT(NAME, label, offset) {#NAME, #label, COLUMN_TYPE_INTEGER, offset, 4, false},
#define KX3_END_TABLE(t, n)                                                                       \
    };                                                                                            \
    inline constexpr kx3_table_def kx3_##t##_def = {                                              \
        KX3_APPLICATION,                                                                          \
        kx3_##t##_table_name,                                                                     \
        kx3_##t##_code,                                                                           \
        kx3_##t##_ident_text,                                                                     \
        kx3_##t##_binding_unit,                                                                   \
        kx3_##t##_collector_unit,                                                                 \
        "kx3_" #t "_base",                                                                        \
        kx3_##t##_columns,                                                                        \
        static_cast<int>(sizeof kx3_##t##_columns / sizeof kx3_##t##_columns[0]),                 \
    };
#include "tables/kx3catalogue.def"

// All tables, in catalogue order (the loader's order).
#define KX3_TABLE(t, TABLE, cc, version, date) &kx3_##t##_def,
inline constexpr const kx3_table_def* kx3_catalogue[] = {
#include "tables/kx3catalogue.def"
};

constexpr int KX3_NUM_TABLES = static_cast<int>(sizeof kx3_catalogue / sizeof kx3_catalogue[0]);

// The row length the catalogue implies: the end of the last field, rounded up
// to a multiple of 4 when the record holds an integer.
constexpr int kx3_RowLength(const kx3_table_def& def) {
    int end = 0;
    bool hasInteger = false;
    for (int i = 0; i < def.numColumns; ++i) {
        end = def.columns[i].offset + def.columns[i].width;
        if (def.columns[i].type == COLUMN_TYPE_INTEGER) hasInteger = true;
    }
    return hasInteger ? (end + 3) / 4 * 4 : end;
}

// Looks a table up by its upper-case name; null when there is none.
const kx3_table_def* kx3_FindTableDef(const char* table);
