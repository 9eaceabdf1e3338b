// A small table for the framework's tests: three columns (text, integer,
// fixed character), rows served from a vector, and a record of the threads
// and conditions the framework used.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hoa.h"
#include "hoa_request.h"

// 16 + 4 + 10 + 2 = 32 bytes. The explicit pad brings the struct to 32 so the static_assert holds
// and GetColumnInfo's offsets 0, 16 and 20 match.
struct TestRow {
    char name[16];  // NAME, type 12
    int32_t count;  // COUNT, type 3
    char code[10];  // CODE, type 9
    char pad[2];
};
static_assert(sizeof(TestRow) == 32, "test row layout");

// Fixed fields are blank-padded with no terminator. Text is cut at the field size, so
// "abcdefghijklmnop" fills name exactly and "X1" becomes "X1" followed by eight spaces. pad is
// zeroed so memcmp comparisons of whole rows are deterministic.
inline TestRow MakeRow(const char* name, int32_t count, const char* code) {
    TestRow row;
    std::memset(&row, ' ', sizeof row);
    std::memcpy(row.name, name, std::min(std::strlen(name), sizeof row.name));
    row.count = count;
    std::memcpy(row.code, code, std::min(std::strlen(code), sizeof row.code));
    row.pad[0] = row.pad[1] = 0;
    return row;
}

// A condition as the row object saw it through GetFilterInfo.
struct SeenFilter {
    uint16_t logicalOperator;
    uint16_t compareOperator;
    std::string column;
    int32_t dataType;
    std::string value;  // valueLength bytes
};

class TestManager : public TableManager {
public:
    explicit TestManager(const char* table = "TESTTAB") : TableManager("KX3", table) {}

    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override;

    void SetRows(std::vector<TestRow> rows) {
        std::lock_guard<std::mutex> lock(mutex_);
        rows_ = std::move(rows);
    }
    std::vector<TestRow> Rows() {
        std::lock_guard<std::mutex> lock(mutex_);
        return rows_;
    }
    void Note(std::set<std::thread::id>* where) {
        std::lock_guard<std::mutex> lock(mutex_);
        where->insert(std::this_thread::get_id());
    }
    // Takes a pointer to one of the three thread sets and returns a copy made under mutex_, so
    // callers never read a set while Note inserts into it.
    std::set<std::thread::id> Threads(std::set<std::thread::id> TestManager::*which) {
        std::lock_guard<std::mutex> lock(mutex_);
        return this->*which;
    }
    void SetFilters(std::vector<SeenFilter> filters, int endCode) {
        std::lock_guard<std::mutex> lock(mutex_);
        lastFilters_ = std::move(filters);
        lastEndCode_ = endCode;
    }
    std::vector<SeenFilter> LastFilters(int* endCode) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (endCode) *endCode = lastEndCode_;
        return lastFilters_;
    }

    // Written only through Note under mutex_ and read through Threads. live and createCount are
    // atomics because worker threads change them.
    std::set<std::thread::id> created, sampled, destroyed;
    std::atomic<int> live{0};
    std::atomic<int> createCount{0};
    std::atomic<bool> refuse{false};  // CreateCthoa makes no object

private:
    std::mutex mutex_;
    std::vector<TestRow> rows_;
    std::vector<SeenFilter> lastFilters_;
    int lastEndCode_ = 0;
};

class TestRowObject : public cthoa {
public:
    static constexpr int kColumns = 3;

    // Sets the row length to 32 and the increment to 10, which is why a fresh buffer shows
    // allocated=10. Then it records the creating thread, counts itself live and captures the
    // request's conditions.
    TestRowObject(RequestDetail* detail, ContextInfo* info, TestManager* manager)
        : cthoa(detail, info, manager), manager_(manager) {
        SetRowLength(sizeof(TestRow));
        SetAllocIncrement(10);
        manager_->Note(&manager_->created);
        ++manager_->live;
        // Read the conditions the way a keyed collector does.
        std::vector<SeenFilter> seen;
        FLT1_FILTERINFO* filter = nullptr;
        int code;
        // Reads conditions until GetFilterInfo returns non-zero. That final code is stored with
        // the list, so tests can see how the reading ended.
        while ((code = GetFilterInfo(&filter)) == 0)
            seen.push_back({filter->logicalOperator, filter->compareOperator, filter->columnName, filter->dataType,
                            std::string(filter->value, filter->valueLength)});
        manager_->SetFilters(std::move(seen), code);
    }
    ~TestRowObject() override {
        manager_->Note(&manager_->destroyed);
        --manager_->live;
    }

    void TakeSample() override {
        manager_->Note(&manager_->sampled);
        // Each row is copied because InsertRow takes a char*. Only rows that CheckForException
        // accepts are inserted, so the request's conditions filter the sample.
        for (TestRow row : manager_->Rows())
            if (CheckForException(reinterpret_cast<char*>(&row))) InsertRow(reinterpret_cast<char*>(&row));
    }
    int NumColumns() override { return kColumns; }
    int GetColumnInfo(ColumnInfo* info, int index) override {
        static const ColumnInfo columns[kColumns] = {
            {"name", 0, 16, COLUMN_TYPE_TEXT},
            {"count", 16, 4, COLUMN_TYPE_INTEGER},
            {"code", 20, 10, COLUMN_TYPE_CHARACTER},
        };
        // An index outside 0–2 returns BAD_COLUMN and leaves info untouched.
        if (index < 0 || index >= NumColumns()) return HOA_STATUS_BAD_COLUMN;
        *info = columns[index];
        return 0;
    }
    // Column names are matched exactly, in upper case. NAME compares 16 bytes at offset 0, COUNT
    // compares as a long, and CODE compares 10 bytes at offset 20. Any other name returns 0.
    int ColumnIsException(char* row, char* column, _IntfOper op, char* value) override {
        const TestRow* r = reinterpret_cast<const TestRow*>(row);
        if (std::strcmp(column, "NAME") == 0) return IsException(op, row, value, 16);
        if (std::strcmp(column, "COUNT") == 0) return IsException(op, static_cast<long>(r->count), value);
        if (std::strcmp(column, "CODE") == 0) return IsException(op, row + 20, value, 10);
        return 0;
    }

private:
    TestManager* manager_;
};

inline cthoa* TestManager::CreateCthoa(RequestDetail* detail, ContextInfo* info) {
    // Every call is counted, including refused ones, so createCount also counts requests that made
    // no object.
    ++createCount;
    if (refuse) return nullptr;
    return new TestRowObject(detail, info, this);
}
