// The 38 tables as the framework sees them, checked against the fixture: the
// registered names and their order, every column description through the
// row object and through DESCRIBE, and every row length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hoa.h"
#include "kx3fixture.h"
#include "kx3loadtables.h"
#include "tables/kx3catalogue.h"
#include "tables/kx3tables.h"

namespace {

class Tables : public ::testing::Test {
protected:
    // The tables are registered once for the whole suite, after the framework is reset; the status
    // is saved for the first test to check.
    static void SetUpTestSuite() {
        hoa::ResetForTest();
        loaded_ = LoadAllTables();
        hoa::StartWorkers(2);
    }
    // This resets again, so later suites do not find these tables registered.
    static void TearDownTestSuite() { hoa::ResetForTest(); }

    void SetUp() override {
        // The fixture file is reread for each test. An unreadable file gives an empty list, which
        // the size check reports together with the path.
        fixture_ = LoadTableFixture(KX3_TABLES_FIXTURE);
        ASSERT_EQ(fixture_.size(), 38u) << "fixture " << KX3_TABLES_FIXTURE;
    }

    static int loaded_;
    std::vector<FixtureTable> fixture_;
};

// This stays −1 if the suite setup never ran, so the check for 0 then fails.
int Tables::loaded_ = -1;

// The row object is deleted through its cthoa pointer, which the framework declares with a virtual
// destructor.
struct RowObjectDeleter {
    void operator()(cthoa* row) const { delete row; }
};
using RowObject = std::unique_ptr<cthoa, RowObjectDeleter>;

// This returns null when the table is not registered. The row object is made with no request and
// no context.
RowObject MakeRowObject(const std::string& table) {
    TableManager* manager = hoa::FindTable(table);
    return RowObject(manager ? manager->CreateCthoa(nullptr, nullptr) : nullptr);
}

TEST_F(Tables, TablesListsAll38InTheLoadersOrder) {
    EXPECT_EQ(loaded_, 0);
    std::vector<std::string> expected;
    for (const FixtureTable& table : fixture_) expected.push_back(table.name);
    EXPECT_EQ(hoa::TableNames(), expected);
    for (const FixtureTable& table : fixture_) {
        TableManager* manager = hoa::FindTable(table.name);
        ASSERT_NE(manager, nullptr) << table.name;
        EXPECT_STREQ(manager->GetApplicationName(), "KX3");
    }
}

TEST_F(Tables, RegisteringAgainKeepsTheSameManager) {
    kx3_wrmapp_manager* first = kx3_wrmapp_static_manager;
    ASSERT_NE(first, nullptr);
    // Registering the table again is refused with the duplicate status, and the manager made first
    // stays in place.
    EXPECT_EQ(kx3_wrmapp_init(), static_cast<int>(HOA_STATUS_DUPLICATE_TABLE));
    EXPECT_EQ(kx3_wrmapp_static_manager, first);
}

TEST_F(Tables, RowObjectsDescribeEveryColumnAsTheFixture) {
    for (const FixtureTable& table : fixture_) {
        SCOPED_TRACE(table.name);
        RowObject row = MakeRowObject(table.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetRowLength(), table.rowLength);
        EXPECT_EQ(row->GetAllocIncrement(), 10);
        ASSERT_EQ(row->NumColumns(), table.numColumns);
        // The fixture must list one column per counted column before the per-column checks mean
        // anything.
        ASSERT_EQ(table.columns.size(), static_cast<size_t>(table.numColumns));
        for (const FixtureColumn& column : table.columns) {
            SCOPED_TRACE(column.name);
            ColumnInfo info{};
            ASSERT_EQ(row->GetColumnInfo(&info, column.index), 0);
            ASSERT_NE(info.name, nullptr);
            // The fixture spells names as it likes, and the framework reports them in lower case.
            EXPECT_STREQ(info.name, LowerCase(column.name).c_str());
            EXPECT_EQ(info.type, column.type);
            EXPECT_EQ(info.offset, column.offset);
            EXPECT_EQ(info.length, column.width);
        }
    }
}

TEST_F(Tables, DescribeMatchesTheFixtureForEveryTable) {
    for (const FixtureTable& table : fixture_) {
        SCOPED_TRACE(table.name);
        std::vector<ColumnInfo> columns;
        std::string error;
        ASSERT_TRUE(hoa::DescribeTable(table.name, &columns, &error)) << error;
        ASSERT_EQ(columns.size(), table.columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_STREQ(columns[i].name, LowerCase(table.columns[i].name).c_str());
            EXPECT_EQ(columns[i].type, table.columns[i].type);
            EXPECT_EQ(columns[i].offset, table.columns[i].offset);
            EXPECT_EQ(columns[i].length, table.columns[i].width);
        }
    }
}

TEST_F(Tables, CatalogueNamesCodesAndTraceUnitsMatchTheFixture) {
    ASSERT_EQ(KX3_NUM_TABLES, 38);
    for (size_t i = 0; i < fixture_.size(); ++i) {
        const FixtureTable& table = fixture_[i];
        SCOPED_TRACE(table.name);
        const kx3_table_def* def = kx3_FindTableDef(table.name.c_str());
        ASSERT_NE(def, nullptr);
        // Pointer identity at index i proves that the catalogue lists the tables in fixture order,
        // not merely that each name can be found.
        EXPECT_EQ(def, kx3_catalogue[i]);
        EXPECT_STREQ(def->application, "KX3");
        EXPECT_STREQ(def->code, table.code.c_str());
        // For a code of gp, the units would be zelx3gpb and kx3gpagt.
        EXPECT_EQ(std::string(def->bindingUnit), "zelx3" + table.code + "b");
        EXPECT_EQ(std::string(def->collectorUnit), "kx3" + table.code + "agt");
        EXPECT_EQ(std::string(def->baseClass), "kx3_" + LowerCase(table.name) + "_base");
        EXPECT_EQ(kx3_RowLength(*def), table.rowLength);
    }
    // Lookup is by exact, case-sensitive name, and a null name finds nothing.
    EXPECT_EQ(kx3_FindTableDef("wrmapp"), nullptr);
    EXPECT_EQ(kx3_FindTableDef(nullptr), nullptr);
}

// The banners are compared verbatim, character for character.
TEST_F(Tables, GlobalsNameTheTableAndItsBanner) {
    EXPECT_STREQ(kx3_wrmapp_application, "KX3");
    EXPECT_STREQ(kx3_wrmapp_table, "WRMAPP");
    EXPECT_STREQ(kx3_wrmapp_ident, "@(#) HOA: KX3.WRMAPP, version: 0640 on 09/29/06 08:10:38");
    EXPECT_STREQ(kx3_catctrend_ident, "@(#) HOA: KX3.CATCTREND, version: 0642 on 10/11/06 09:25:29");
    EXPECT_STREQ(kx3_pcyagtagtp_ident, "@(#) HOA: KX3.PCYAGTAGTP, version: 0621 on 05/18/06 14:43:42");
    EXPECT_STREQ(kx3_tranprop_ident, "@(#) HOA: KX3.TRANPROP, version: 0614 on 03/29/06 13:21:53");
    ASSERT_NE(kx3_tranname_static_manager, nullptr);
    EXPECT_STREQ(kx3_tranname_static_manager->GetApplicationName(), "KX3");
    EXPECT_STREQ(kx3_tranname_static_manager->GetTableName(), "TRANNAME");
}

TEST_F(Tables, ColumnIndexOutsideTheTableIsRefusedAndLeavesTheRecord) {
    for (const FixtureTable& table : fixture_) {
        SCOPED_TRACE(table.name);
        RowObject row = MakeRowObject(table.name);
        ASSERT_NE(row, nullptr);
        const char* sentinel = "unchanged";
        // This probes one below the range, the first index past it, and one far past it.
        for (int index : {-1, table.numColumns, table.numColumns + 1000}) {
            ColumnInfo info{sentinel, 1, 2, 3};
            EXPECT_EQ(row->GetColumnInfo(&info, index), 0x21060007) << index;
            EXPECT_EQ(info.name, sentinel);
            EXPECT_EQ(info.offset, 1);
            EXPECT_EQ(info.length, 2);
            EXPECT_EQ(info.type, 3);
        }
        // The last valid index, numColumns − 1, must still work, so a bound that is off by one
        // fails one of the two checks.
        ColumnInfo last{};
        ASSERT_EQ(row->GetColumnInfo(&last, table.numColumns - 1), 0);
        EXPECT_STREQ(last.name, LowerCase(table.columns.back().name).c_str());
        EXPECT_EQ(last.offset, table.columns.back().offset);
    }
}

}  // namespace
