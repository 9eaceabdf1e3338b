// The Java requests of the WRM and CAT collectors, from kx3family.def. Field
// offsets and widths come from the row records themselves.
#include "collectors/kx3family.h"

#include <cstddef>

#include "tables/kx3tables.h"

// STR maps a record field to a Text cell. Its offset and width come from Record, the alias each
// KX3_FAMILY entry defines, so the field's full sizeof bounds what getElementString writes.
#define STR(field, column) {kx3_cell::Text, offsetof(Record, field), sizeof(Record::field), column},
// INT maps a field to an Integer cell; the frame copies a 4-byte int32_t into it, whatever the
// field's size.
#define INT(field, column) {kx3_cell::Integer, offsetof(Record, field), sizeof(Record::field), column},
// NOW takes no result column, so column is 0; StampFieldWidth refuses at compile time any field
// narrower than the 16-character stamp.
#define NOW(field) {kx3_cell::Now, offsetof(Record, field), kx3frame::StampFieldWidth<sizeof(Record::field)>(), 0},
// Each kx3family.def entry yields a namespace holding its cell array and a request. The class name
// is joined to the package by literal concatenation, set-up is setupDB, there is no ready check,
// and the cell count comes from the array size. The rest keep their defaults: counted, traced, no
// key, one row per result row.
#define KX3_FAMILY(t, javaClass, ...)                                                             \
    namespace kx3_family_##t {                                                                    \
    using Record = kx3_##t##_data_t;                                                              \
    constexpr kx3_cell cells[] = {__VA_ARGS__};                                                   \
    }                                                                                             \
    const kx3_java_request kx3_##t##_request = {                                                  \
        "com/vorn/halden/kx3/" javaClass,                                                         \
        kx3frame::SetUpDatabase,                                                                  \
        kx3frame::kNoBridgeText,                                                                  \
        nullptr,                                                                                  \
        offsetof(kx3_##t##_data_t, sdate_time),                                                   \
        kx3_family_##t::cells,                                                                    \
        static_cast<int>(sizeof kx3_family_##t::cells / sizeof kx3_family_##t::cells[0]),         \
    };
#include "collectors/kx3family.def"
