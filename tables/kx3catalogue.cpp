// Compile-time proof that every row record is laid out as the catalogue
// states, and the look-up of a table's description by name.
#include "tables/kx3catalogue.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "tables/kx3tables.h"

namespace {

// Compares name and label one character at a time, folding only the letters A to Z of name to
// lower case, and is true only when label is exactly that folded name, length included:
// "ORIGINNODE" against "originnode" is true, while "ORIGIN" against "originnode" fails at the
// seventh character, where '\0' meets 'n'. Being constexpr, it can run inside static_assert.
constexpr bool IsLabelOf(const char* name, const char* label) {
    for (; *name != '\0' || *label != '\0'; ++name, ++label) {
        char lower = (*name >= 'A' && *name <= 'Z') ? static_cast<char>(*name - 'A' + 'a') : *name;
        if (lower != *label) return false;
    }
    return true;
}

}  // namespace

// Checks shared by character and text columns: the offset, the exact width, an even width, the
// type char[width] and a label that is the lower-case column name. Each failure message names the
// column.
#define KX3_CHECK_TEXT(NAME, label, offset, width)                                               \
    static_assert(offsetof(record, label) == (offset), "offset of column " #NAME);               \
    static_assert(sizeof(record::label) == (width), "width of column " #NAME);                    \
    static_assert((width) % 2 == 0, "text widths are even: column " #NAME);                      \
    static_assert(std::is_same_v<decltype(record::label), char[width]>, "type of " #NAME);       \
    static_assert(IsLabelOf(#NAME, #label), "label of column " #NAME);
// Each table's checks sit in their own namespace, so the alias record can be declared afresh for
// every table; KX3_END_TABLE's closing brace ends the namespace.
#define KX3_TABLE(t, TABLE, cc, version, date)                                                   \
    namespace kx3_layout_##t {                                                                    \
    using record = kx3_##t##_data_t;
// Role PLAIN expands to false and passes, and role KEY fails, so a character column can never be a
// key. Any other word is an undeclared identifier and stops the build.
#define KX3_CHAR(NAME, label, offset, width, role)                                                \
    KX3_CHECK_TEXT(NAME, label, offset, width)                                                    \
    static_assert(!KX3_ROLE_##role, "character fields (time stamps, identifiers) are no key: " #NAME);
// A text column may have either role, so only its layout is checked.
#define KX3_TEXT(NAME, label, offset, width, role) KX3_CHECK_TEXT(NAME, label, offset, width)
// An integer column needs no width check, because the type test pins it to int32_t; the offset
// must be a multiple of 4.
#define KX3_INT(NAME, label, offset)                                                              \
    static_assert(offsetof(record, label) == (offset), "offset of column " #NAME);               \
    static_assert((offset) % 4 == 0, "alignment of column " #NAME);                               \
    static_assert(std::is_same_v<decltype(record::label), int32_t>, "type of " #NAME);           \
    static_assert(IsLabelOf(#NAME, #label), "label of column " #NAME);
// The record's size must equal kx3_RowLength. For example, if the last field ends at byte 130 and
// the record holds an integer, (130 + 3) / 4 * 4 = 132, which matches the compiler's padding for
// int32_t. The count n must equal the number of column entries, and the first column must be
// ORIGINNODE at offset 0.
#define KX3_END_TABLE(t, n)                                                                       \
    static_assert(std::is_standard_layout_v<record> && std::is_trivially_copyable_v<record>,      \
                  "kx3_" #t "_data_t is a flat record");                                          \
    static_assert(sizeof(record) == kx3_RowLength(kx3_##t##_def), "row length of kx3_" #t "_data_t"); \
    static_assert(kx3_##t##_def.numColumns == (n), "column count in KX3_END_TABLE(" #t ")");      \
    static_assert(kx3_##t##_columns[0].offset == 0 &&                                             \
                      IsLabelOf("ORIGINNODE", kx3_##t##_columns[0].label),                        \
                  "kx3_" #t "_data_t begins with ORIGINNODE");                                    \
    }
#include "tables/kx3catalogue.def"
#undef KX3_CHECK_TEXT

// Scans kx3_catalogue in catalogue order and returns the first definition whose table name matches
// exactly; strcmp is case-sensitive, so "wrmapp" yields null. A null name returns null before
// strcmp is reached.
const kx3_table_def* kx3_FindTableDef(const char* table) {
    if (table == nullptr) return nullptr;
    for (const kx3_table_def* def : kx3_catalogue)
        if (std::strcmp(def->table, table) == 0) return def;
    return nullptr;
}
