// Cells of a collector's mapping, written against the row record type that
// the including scope names Record:
//   KX3_TEXT_CELL(field, column)     text field from result column, at its full width
//   KX3_INT_CELL(field, column)      integer field from result column, unchanged
//   KX3_FIGURE_CELL(field, column)   integer field from result column, -1 ("no data") as 0
//   KX3_KEY_CELL(field, key)         the row object's key number key, blank-padded
#pragma once

#include <cstddef>

#include "collectors/kx3frame.h"

#define KX3_TEXT_CELL(field, column) {kx3_cell::Text, offsetof(Record, field), sizeof(Record::field), column}
#define KX3_INT_CELL(field, column) {kx3_cell::Integer, offsetof(Record, field), sizeof(Record::field), column}
#define KX3_FIGURE_CELL(field, column) \
    {kx3_cell::IntegerNoneAsZero, offsetof(Record, field), sizeof(Record::field), column}
#define KX3_KEY_CELL(field, key) {kx3_cell::Key, offsetof(Record, field), sizeof(Record::field), key}
