/*
 * Reads the agent's request statistics, runs one request through the framework and decodes fields
 * of sampled rows. JavaCollectorTest resets the framework, loads every table and starts two
 * workers before each test, then resets again afterwards. TextField and IntField look up a
 * column's offset and length through Column, then read from the flat row buffer at row * rowLength
 * + offset.
 */
#include "kx3javatest.h"

#include <cstring>

#include "jni/kx3sjni.h"
#include "kx3loadtables.h"

namespace {

const ColumnInfo& Column(const hoa::Sample& sample, const std::string& label) {
    // The columns are kept across calls, and a table is described again only when the sample's
    // table differs from the last one.
    static std::vector<ColumnInfo> columns;
    static std::string table;
    if (table != sample.table) {
        std::string error;
        columns.clear();
        if (!hoa::DescribeTable(sample.table, &columns, &error)) ADD_FAILURE() << error;
        // The table name is stored even when describing fails, so that table is not described
        // again, and its lookups find no columns.
        table = sample.table;
    }
    for (const ColumnInfo& column : columns)
        if (label == column.name) return column;
    ADD_FAILURE() << "no column " << label << " in " << sample.table;
    // A shared placeholder is returned for an unknown label, after the failure has been added.
    static const ColumnInfo none{"", 0, 0, 0};
    return none;
}

}  // namespace

int RequestsCounted() { return SimpleJNI::global_agent_stats.GetRequestCount(); }

long double RequestSeconds() {
    // The average multiplied by the count gives the total; for example, 4 requests averaging 0.25
    // s give 1 s.
    return SimpleJNI::global_agent_stats.GetAvgResponseTime() * SimpleJNI::global_agent_stats.GetRequestCount();
}

hoa::Sample SampleOnce(const std::string& table, const std::vector<hoa::Condition>& where) {
    hoa::Sample sample;
    std::string error;
    unsigned long id = hoa::OpenRequest(table, where, &error);
    EXPECT_NE(id, 0u) << error;
    // An id of 0 means the open failed. No sample or close is tried, and the sample comes back
    // empty.
    if (id == 0) return sample;
    EXPECT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
    EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
    return sample;
}

void JavaCollectorTest::SetUp() {
    hoa::ResetForTest();
    ASSERT_EQ(LoadAllTables(), 0);
    hoa::StartWorkers(2);
}

void JavaCollectorTest::TearDown() { hoa::ResetForTest(); }

std::string TextField(const hoa::Sample& sample, int row, const std::string& label) {
    const ColumnInfo& column = Column(sample, label);
    // IntField reads integer columns, so they are refused here. A row out of range also gives the
    // marker text, with no test failure.
    if (row < 0 || row >= sample.count || column.type == COLUMN_TYPE_INTEGER) return "<no such field>";
    const char* record = sample.rows.data() + static_cast<size_t>(row) * static_cast<size_t>(sample.rowLength);
    return std::string(record + column.offset, column.length);
}

int32_t IntField(const hoa::Sample& sample, int row, const std::string& label) {
    const ColumnInfo& column = Column(sample, label);
    if (row < 0 || row >= sample.count || column.type != COLUMN_TYPE_INTEGER) {
        ADD_FAILURE() << "no integer field " << label << " in row " << row;
        // INT32_MIN marks the missing field, together with the failure added above.
        return INT32_MIN;
    }
    int32_t value;
    // The value is copied with memcpy because the offset in the row need not be aligned for
    // int32_t.
    std::memcpy(&value, sample.rows.data() + static_cast<size_t>(row) * static_cast<size_t>(sample.rowLength) + column.offset,
                sizeof value);
    return value;
}
