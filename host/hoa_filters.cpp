// Request conditions: handing them to the row object, testing rows against
// them and writing them to the trace.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hoa.h"
#include "hoa_internal.h"
#include "hoa_request.h"
#include "ras1.h"

namespace {

// Evaluates one comparison operator on two values of any type that has all six relational
// operators, giving 1 when it holds and 0 otherwise; both IsException overloads end here.
template <typename T>
int Holds(_IntfOper op, const T& left, const T& right) {
    switch (op) {
        case INTF_EQ: return left == right;
        case INTF_NE: return left != right;
        case INTF_LT: return left < right;
        case INTF_LE: return left <= right;
        case INTF_GT: return left > right;
        case INTF_GE: return left >= right;
    }
    // An operator outside the six listed makes the condition false, so the row fails.
    return 0;
}

// Text without trailing blanks; a field ends at its width or its first zero byte.
std::string Trimmed(const char* text, size_t width) {
    size_t length = 0;
    while (length < width && text[length] != '\0') ++length;
    while (length > 0 && text[length - 1] == ' ') --length;
    return std::string(text, length);
}

const char* OperatorText(uint16_t op) {
    switch (op) {
        case INTF_EQ: return "=";
        case INTF_NE: return "<>";
        case INTF_LT: return "<";
        case INTF_LE: return "<=";
        case INTF_GT: return ">";
        case INTF_GE: return ">=";
    }
    return "?";
}

}  // namespace

// Walks detail_->filters one entry per call through nextFilter_, and the pointer handed out points
// into that vector. At the end, with no detail or with a null argument, it returns
// FLT1_END_OF_FILTERS and rewinds to 0, so the next call starts the list again.
int cthoa::GetFilterInfo(FLT1_FILTERINFO** filter) {
    if (!filter || !detail_ || nextFilter_ >= detail_->filters.size()) {
        nextFilter_ = 0;
        return FLT1_END_OF_FILTERS;
    }
    *filter = &detail_->filters[nextFilter_++];
    return 0;
}

int cthoa::IsException(_IntfOper op, char* field, char* value, int width) {
    if (!field || !value) return 0;
    // A width of zero or less gives an empty field; both sides lose trailing blanks, so a field
    // "AB  " equals a value "AB".
    std::string left = Trimmed(field, width > 0 ? static_cast<size_t>(width) : 0);
    std::string right = Trimmed(value, std::strlen(value));
    return Holds(op, left, right);  // byte-wise, unsigned
}

int cthoa::IsException(_IntfOper op, long number, char* value) {
    if (!value) return 0;
    errno = 0;
    char* end = nullptr;
    long long parsed = std::strtoll(value, &end, 10);
    // strtoll skips leading blanks itself; a value without digits or beyond the long long range
    // fails the condition, so "42  " yields 42 below while "42x" stops at 'x' and gives 0.
    if (end == value || errno == ERANGE) return 0;
    while (*end == ' ') ++end;
    if (*end != '\0') return 0;  // not a number: the condition cannot hold
    return Holds(op, static_cast<long long>(number), parsed);
}

// Returns 1 only when every request condition holds for the row, stopping at the first one that
// does not; with no request detail every row passes, and a null row never does.
int cthoa::CheckForException(char* row) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "CheckForException");
    if (!row) return 0;
    if (!detail_) return 1;
    for (const RequestCondition& condition : detail_->conditions) {
        // A copy, so that a row object cannot change the request's condition.
        std::string value = condition.plain;
        std::string column = condition.column;
        if (!ColumnIsException(row, &column[0], condition.op, &value[0])) {
            if (RAS1_Sync(epb) & RAS1_LEVEL_ROW)
                RAS1_Printf(epb, __LINE__, "Row fails %s %s %s.\n", condition.column.c_str(),
                            OperatorText(condition.op), condition.plain.c_str());
            return 0;
        }
    }
    return 1;
}

void cthoa::DumpThresholds() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "DumpThresholds");
    if (!(RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)) return;
    if (!detail_ || detail_->filters.empty()) {
        RAS1_Printf(epb, __LINE__, "\tthresholds: none\n");
        return;
    }
    for (const FLT1_FILTERINFO& filter : detail_->filters) {
        if (filter.dataType == FLT1_TYPE_INTEGER) {
            int32_t number = 0;
            // memcpy reads the four value bytes without needing them to be aligned for an int32_t.
            std::memcpy(&number, filter.value, sizeof number);
            RAS1_Printf(epb, __LINE__, "\tthreshold %s %s %d (type %d)\n", filter.columnName,
                        OperatorText(filter.compareOperator), number, filter.dataType);
        } else {
            // The length goes to %.*s, so only valueLength bytes print even when the value has no
            // terminating zero byte.
            RAS1_Printf(epb, __LINE__, "\tthreshold %s %s \"%.*s\" (type %d, length %u)\n", filter.columnName,
                        OperatorText(filter.compareOperator), static_cast<int>(filter.valueLength), filter.value,
                        filter.dataType, static_cast<unsigned>(filter.valueLength));
        }
    }
}
