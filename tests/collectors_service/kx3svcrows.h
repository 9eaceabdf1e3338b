// Test helper: the rows of a sample as the table's row records, and their
// fixed-width text fields as strings.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "fields.h"
#include "hoa.h"

// Row i of the sample as its record; the sample's row length must be the
// record's size.
template <class Record>
Record RowAt(const hoa::Sample& sample, int i) {
    Record record;
    std::memset(&record, 0, sizeof record);
    EXPECT_EQ(static_cast<size_t>(sample.rowLength), sizeof record);
    EXPECT_GE(i, 0);
    EXPECT_LT(i, sample.count);
    if (i < 0 || i >= sample.count || static_cast<size_t>(sample.rowLength) != sizeof record) return record;
    std::memcpy(&record, sample.rows.data() + static_cast<size_t>(i) * sizeof record, sizeof record);
    return record;
}

// A text field, all of its width.
template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, N);
}

