// A request as the framework holds it while a row object serves it: the
// table, the conditions handed out through cthoa::GetFilterInfo and the rows
// handed back through cthoa::Dispatch.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "hoa.h"

// One WHERE condition, checked against the table's columns when the request
// was opened.
struct RequestCondition {
    std::string column;       // upper-case column name
    _IntfOper op = INTF_EQ;
    int32_t dataType = 0;     // FLT1_TYPE_CHAR, FLT1_TYPE_VARCHAR or FLT1_TYPE_INTEGER
    std::vector<char> text;   // text value blank-padded to the column's width
    int32_t number = 0;       // integer value
    std::string plain;        // terminated value: text without padding, or the integer in decimal
};

// Requests from the console and the programmatic interface are sampled on
// demand: each SAMPLE is one TakeSample, so there is no interval.
enum : int { HOA_SAMPLE_ON_DEMAND = 0 };

struct RequestDetail {
    // Takes the conditions over; the filter records point into them, so a
    // RequestDetail is never copied or moved.
    RequestDetail(unsigned long requestId, std::string tableName, std::vector<RequestCondition> where);
    RequestDetail(const RequestDetail&) = delete;
    RequestDetail& operator=(const RequestDetail&) = delete;

    const unsigned long id;
    const std::string table;
    const int sampleType = HOA_SAMPLE_ON_DEMAND;
    const int interval = 0;  // seconds
    const std::vector<RequestCondition> conditions;
    std::vector<FLT1_FILTERINFO> filters;  // one per condition, in order

    // Rows handed over by Dispatch since the last TakeDelivered; false when
    // the row length differs from that of rows already delivered.
    bool Deliver(const char* rows, int count, int rowLength);
    void TakeDelivered(std::vector<char>* rows, int* count, int* rowLength);

private:
    std::mutex deliveryMutex_;
    std::vector<char> delivered_;
    int deliveredCount_ = 0;
    int deliveredRowLength_ = 0;
};

// The serving context of a request.
struct ContextInfo {
    unsigned long requestId = 0;
    struct timespec opened = {0, 0};  // when the request was opened
};
