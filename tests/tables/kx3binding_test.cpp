// The row-object base every table shares, shown on WRMAPP: adding rows,
// threshold tests of single columns and column descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hoa.h"
#include "tables/kx3tables.h"

namespace {

// A WRMAPP row object that records what AddData asks of the framework.
class ProbeRow : public kx3_wrmapp_base {
public:
    // No request, context or manager is needed, because every framework call that AddData makes
    // here is overridden.
    ProbeRow() : kx3_wrmapp_base(nullptr, nullptr, nullptr) {}
    void TakeSample() override {}
    // Each row is recorded. A row in refuse yields 0, which AddData takes as failing the
    // thresholds, so the row is skipped without an insert.
    int CheckForException(char* row) override {
        checked.push_back(row);
        for (char* refused : refuse)
            if (refused == row) return 0;
        return 1;
    }
    // This returns insertStatus unchanged, so a test can make every insert fail with the status it
    // chooses.
    int InsertRow(char* row) override {
        inserted.push_back(row);
        return insertStatus;
    }

    std::vector<char*> refuse;
    int insertStatus = 0;
    std::vector<char*> checked;
    std::vector<char*> inserted;
};

// A WRMAPP row object with the framework's own threshold test and buffer.
class PlainRow : public kx3_wrmapp_base {
public:
    PlainRow() : kx3_wrmapp_base(nullptr, nullptr, nullptr) {}
    void TakeSample() override {}
};

// Rows are told apart by address: this is the pointer that AddData hands to CheckForException and
// InsertRow for record i.
char* At(kx3_wrmapp_data_t* rows, int i) { return reinterpret_cast<char*>(&rows[i]); }

TEST(AddData, NoRowsAsksNothingAndReturnsZero) {
    ProbeRow row;
    kx3_wrmapp_data_t rows[1] = {};
    EXPECT_EQ(row.AddData(rows, 0), 0);
    EXPECT_TRUE(row.checked.empty());
    EXPECT_TRUE(row.inserted.empty());
}

// Trace: row 0 fails the thresholds, and row 1 passes but its insert fails. AddData stops and
// returns that status, so row 2 is never checked.
TEST(AddData, FirstFailingInsertStopsTheRestAndIsReturned) {
    ProbeRow row;
    kx3_wrmapp_data_t rows[3] = {};
    row.refuse = {At(rows, 0)};
    row.insertStatus = static_cast<int>(HOA_STATUS_ROW_REFUSED);
    EXPECT_EQ(row.AddData(rows, 3), static_cast<int>(HOA_STATUS_ROW_REFUSED));
    EXPECT_EQ(row.checked, (std::vector<char*>{At(rows, 0), At(rows, 1)}));
    EXPECT_EQ(row.inserted, (std::vector<char*>{At(rows, 1)}));
}

TEST(AddData, RowsThatAllFailTheThresholdsInsertNothing) {
    ProbeRow row;
    kx3_wrmapp_data_t rows[3] = {};
    row.refuse = {At(rows, 0), At(rows, 1), At(rows, 2)};
    EXPECT_EQ(row.AddData(rows, 3), 0);
    EXPECT_EQ(row.checked.size(), 3u);
    EXPECT_TRUE(row.inserted.empty());
}

// No overrides here: the base's own threshold test lets every row through, and InsertRow copies
// the rows into the framework's buffer.
TEST(AddData, QualifyingRowsGoToTheBufferInOrder) {
    PlainRow row;
    EXPECT_EQ(row.GetRowLength(), static_cast<int>(sizeof(kx3_wrmapp_data_t)));
    EXPECT_EQ(row.GetAllocIncrement(), 10);
    std::vector<kx3_wrmapp_data_t> rows(12);
    for (int i = 0; i < 12; ++i) rows[i].phit = i * 100;
    EXPECT_EQ(row.AddData(rows.data(), 12), 0);
    ASSERT_EQ(row.GetRowCount(), 12);
    // The buffer grows by the allocation increment of 10 rows, so 12 rows need two increments: 20
    // slots.
    EXPECT_EQ(row.GetRowsAllocated(), 20);
    for (int i = 0; i < 12; ++i) {
        kx3_wrmapp_data_t stored;
        // Stored rows sit back to back at the row length, so row i starts at i times the record
        // size.
        std::memcpy(&stored, row.GetRows() + i * sizeof stored, sizeof stored);
        EXPECT_EQ(stored.phit, i * 100);
    }
}

// One WRMAPP record whose fields can each be told apart.
kx3_wrmapp_data_t SampleRecord() {
    kx3_wrmapp_data_t record;
    // This blank-fills every text field and any padding, so a text column compares at its full
    // width with no terminator.
    std::memset(&record, ' ', sizeof record);
    std::memcpy(record.originnode, "NODE", 4);
    std::memcpy(record.sdate_time, "1260101120000000", 16);
    // The letters cycle through the alphabet, so a copy that is one character short or shifted by
    // one character does not match.
    for (size_t i = 0; i < sizeof record.appname; ++i) record.appname[i] = static_cast<char>('a' + i % 26);
    record.phit = 70000;  // more than 16 bits
    record.avgrt = -5;
    record.decompt1 = 0;
    record.decompt2 = 0;
    record.decompt3 = 0;
    record.alertt = 0;
    return record;
}

struct ColumnCase {
    const char* column;
    _IntfOper op;
    std::string value;
    int expected;
};

TEST(ColumnIsException, TestsTheNamedColumnExactly) {
    kx3_wrmapp_data_t record = SampleRecord();
    // The full-width text, with no terminator, is the only value that equals the APPNAME column.
    const std::string appname(record.appname, sizeof record.appname);
    // Case "4464": 70000 − 65536 = 4464, so the test would match only if PHIT were read as 16
    // bits.
    const std::vector<ColumnCase> cases = {
        {"PHIT", INTF_EQ, "70000", 1},                      // the whole 32-bit value
        {"PHIT", INTF_EQ, "4464", 0},                       // not its low 16 bits
        {"PHIT", INTF_GT, "69999", 1},
        {"AVGRT", INTF_LT, "0", 1},                         // signed
        {"AVGRT", INTF_EQ, "-5", 1},
        {"phit", INTF_EQ, "70000", 0},                      // names are case-sensitive
        {"PHIT ", INTF_EQ, "70000", 0},                     // a trailing blank is another name
        {"NOSUCH", INTF_EQ, "70000", 0},
        {"", INTF_EQ, "", 0},
        {"APPNAME", INTF_EQ, appname, 1},                   // the field at its full width
        {"APPNAME", INTF_EQ, appname.substr(0, 255), 0},
        {"APPNAME", INTF_NE, appname.substr(0, 255), 1},
        {"ORIGINNODE", INTF_EQ, "NODE", 1},                 // the field at its own address
        {"SDATE_TIME", INTF_EQ, "1260101120000000", 1},
        {"SDATE_TIME", INTF_EQ, "NODE", 0},
    };
    PlainRow row;
    for (const ColumnCase& c : cases) {
        // Both are copied because ColumnIsException takes non-const char pointers.
        std::string column = c.column;
        std::string value = c.value;
        EXPECT_EQ(row.ColumnIsException(reinterpret_cast<char*>(&record), &column[0], c.op, &value[0]), c.expected)
            << "'" << c.column << "' op " << c.op << " '" << c.value.substr(0, 20) << "'";
    }
}

TEST(ColumnIsException, NullRowOrColumnIsNoMatch) {
    PlainRow row;
    kx3_wrmapp_data_t record = SampleRecord();
    char column[] = "PHIT";
    char value[] = "70000";
    EXPECT_EQ(row.ColumnIsException(nullptr, column, INTF_EQ, value), 0);
    EXPECT_EQ(row.ColumnIsException(reinterpret_cast<char*>(&record), nullptr, INTF_EQ, value), 0);
}

TEST(GetColumnInfo, DescribesFirstAndLastColumn) {
    PlainRow row;
    ASSERT_EQ(row.NumColumns(), 9);
    ColumnInfo first{}, last{};
    ASSERT_EQ(row.GetColumnInfo(&first, 0), 0);
    EXPECT_STREQ(first.name, "originnode");
    EXPECT_EQ(first.offset, 0);
    EXPECT_EQ(first.length, 32);
    EXPECT_EQ(first.type, 9);
    ASSERT_EQ(row.GetColumnInfo(&last, 8), 0);
    EXPECT_STREQ(last.name, "alertt");
    EXPECT_EQ(last.offset, 324);
    EXPECT_EQ(last.length, 4);
    EXPECT_EQ(last.type, 3);
    // The odd values show whether a refused index wrote anything into the description.
    ColumnInfo untouched{"before", 7, 8, 9};
    // This checks both sides of the bound, below zero and one past the last column; each returns
    // the same nonzero status.
    EXPECT_EQ(row.GetColumnInfo(&untouched, -1), 0x21060007);
    EXPECT_EQ(row.GetColumnInfo(&untouched, 9), 0x21060007);
    EXPECT_STREQ(untouched.name, "before");
    EXPECT_EQ(untouched.offset, 7);
    EXPECT_EQ(untouched.length, 8);
    EXPECT_EQ(untouched.type, 9);
}

// GetColumnInfo asks NumColumns through the virtual table.
class FewerColumns : public PlainRow {
public:
    // Only the bound changes, so index 3, which is a real WRMAPP column, is refused. This shows
    // that the limit comes from the overridden count and not from the table's own.
    int NumColumns() override { return 3; }
};

TEST(GetColumnInfo, BoundIsTheVirtualColumnCount) {
    FewerColumns row;
    ColumnInfo info{};
    EXPECT_EQ(row.GetColumnInfo(&info, 2), 0);
    EXPECT_EQ(row.GetColumnInfo(&info, 3), 0x21060007);
}

}  // namespace
