/*
 * Builds request conditions as the framework passes them. A text condition holds its value
 * blank-padded to the column width alongside its plain text without trailing blanks, while an
 * integer condition holds the number and its decimal text. For example, "ab  " at width 5 gives
 * text "ab   " and plain "ab"; an all-blank value gives an empty plain text.
 */
#include "conditions.h"

#include <gtest/gtest.h>

#include <algorithm>

RequestCondition TextCondition(const char* column, _IntfOper op, const std::string& value, size_t width,
                               int32_t dataType) {
    EXPECT_LE(value.size(), width) << "condition on " << column << ": value wider than its column";
    RequestCondition condition;
    condition.column = column;
    condition.op = op;
    condition.dataType = dataType;
    condition.text.assign(width, ' ');
    std::copy_n(value.begin(), std::min(value.size(), width), condition.text.begin());
    size_t end = value.find_last_not_of(' ');
    condition.plain = end == std::string::npos ? std::string() : value.substr(0, end + 1);
    return condition;
}

RequestCondition IntegerCondition(const char* column, _IntfOper op, int32_t value) {
    RequestCondition condition;
    condition.column = column;
    condition.op = op;
    condition.dataType = FLT1_TYPE_INTEGER;
    condition.number = value;
    condition.plain = std::to_string(value);
    return condition;
}
