// Conditions of a request as the framework hands them to a row object: the
// value blank-padded to the column's width, and its plain text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hoa_request.h"

// A text condition; the plain text is the value without trailing blanks, as
// the framework gives it. The test fails when the value is wider than width.
RequestCondition TextCondition(const char* column, _IntfOper op, const std::string& value, size_t width = 128,
                               int32_t dataType = FLT1_TYPE_VARCHAR);

RequestCondition IntegerCondition(const char* column, _IntfOper op, int32_t value);
