// Reading the fields of a row record and writing text as JSON: what the
// console and the HTTP face show of a row is the same.
#pragma once

#include <cstdint>
#include <string>

#include "hoa.h"

namespace hoa {

// A text field as shown: up to its width or first zero byte, without trailing blanks.
std::string FieldText(const char* row, const ColumnInfo& column);
// The field lies inside a row of rowLength bytes.
bool FieldFits(const ColumnInfo& column, int rowLength);
int32_t FieldInteger(const char* row, const ColumnInfo& column);
// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i);
// JSON string contents; bytes that are not UTF-8 are taken as Latin-1.
std::string JsonText(const std::string& text);

}  // namespace hoa
