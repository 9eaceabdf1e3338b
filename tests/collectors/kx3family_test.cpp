// The 21 WRM and CAT collectors against their Java classes: every field from
// its result column at its full width, the reads in their order, column 0
// never read, ORIGINNODE from the framework and SDATE_TIME the time the row
// was built.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "fields.h"
#include "kx3javatest.h"
#include "util/kx3util.h"

namespace {

// One expected field of a collector row. The column is the result column it is read from; Now
// fields are not read from the result and carry -1.
struct Field {
    enum Kind { Text, Integer, Now };
    const char* label;
    Kind kind;
    int column;
};

// Pairs a table with its Java class and the fields the collector reads, in the order it reads
// them.
struct FamilyCase {
    const char* table;
    const char* javaClass;
    std::vector<Field> fields;  // in the order the collector reads them
};

Field S(const char* label, int column) { return {label, Field::Text, column}; }
Field I(const char* label, int column) { return {label, Field::Integer, column}; }
Field N(const char* label) { return {label, Field::Now, -1}; }

// a is taken by value, so nested Join calls build new lists and leave the shared figure lists
// unchanged.
std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The six figures are read from columns 2 to 7. kFigures3 is the same list shifted one column to
// the right, for tables that hold tranname in column 2.
const std::vector<Field> kFigures2 = {I("phit", 2), I("avgrt", 3), I("decompt1", 4),
                                      I("decompt2", 5), I("decompt3", 6), I("alertt", 7)};
const std::vector<Field> kFigures3 = {I("phit", 3), I("avgrt", 4), I("decompt1", 5),
                                      I("decompt2", 6), I("decompt3", 7), I("alertt", 8)};
const std::vector<Field> kRequests = {I("phit", 2), I("statcode", 3)};

// The local static is built on the first call. It lists all 21 tables, 13 WRM and 8 CAT. Field
// order is read order: for example, WRMATREND reads appname from column 1 and starttime from
// column 8 before the figures in columns 2 to 7, then rtspan from column 9.
const std::vector<FamilyCase>& Members() {
    static const std::vector<FamilyCase> family = {
        {"WRMAPP", "WRMApp", Join({S("appname", 1)}, kFigures2)},
        {"WRMATREND", "WRMAppTrend", Join(Join({S("appname", 1), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
        {"WRMTRAN", "WRMTran", Join({S("appname", 1), S("tranname", 2)}, kFigures3)},
        {"WRMTTREND", "WRMTranTrend",
         Join(Join({S("appname", 1), S("tranname", 2), S("starttime", 9)}, kFigures3), {I("rtspan", 10)})},
        {"WRMWORST", "WRMWorst", Join({N("starttime"), S("appname", 1), S("tranname", 2)}, kFigures3)},
        {"WRMAPPREQ", "WRMAppRequest", Join({S("appname", 1)}, kRequests)},
        {"WRMARTREND", "WRMAppRequestTrend", Join({S("appname", 1), S("starttime", 4)}, kRequests)},
        {"WRMTRANREQ", "WRMTranRequest", Join({S("appname", 1), S("tranname", 4)}, kRequests)},
        {"WRMTRTREND", "WRMTranRequestTrend", Join({S("appname", 1), S("tranname", 5), S("starttime", 4)}, kRequests)},
        {"WRMSERVER", "WRMServer", Join({S("appname", 1), S("servname", 8)}, kFigures2)},
        {"WRMSTREND", "WRMServerTrend",
         Join(Join({S("appname", 1), S("servname", 10), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
        {"WRMCLIENT", "WRMClient", Join({S("appname", 1), S("clientname", 8)}, kFigures2)},
        {"WRMCTREND", "WRMClientTrend",
         Join(Join({S("appname", 1), S("clientname", 10), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
        {"CATAPP", "CATApp", Join({S("appname", 1)}, kFigures2)},
        {"CATATREND", "CATAppTrend", Join(Join({S("appname", 1), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
        {"CATTRAN", "CATTran", Join({S("appname", 1), S("tranname", 2)}, kFigures3)},
        {"CATTTREND", "CATTranTrend",
         Join(Join({S("appname", 1), S("tranname", 2), S("starttime", 9)}, kFigures3), {I("rtspan", 10)})},
        {"CATSERVER", "CATServer", Join({S("appname", 1), S("servname", 8)}, kFigures2)},
        {"CATSTREND", "CATServerTrend",
         Join(Join({S("appname", 1), S("servname", 10), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
        {"CATCLIENT", "CATClient", Join({S("appname", 1), S("clientname", 8)}, kFigures2)},
        {"CATCTREND", "CATClientTrend",
         Join(Join({S("appname", 1), S("clientname", 10), S("starttime", 8)}, kFigures2), {I("rtspan", 9)})},
    };
    return family;
}

// Eleven columns, numbered 0 to 10, cover the highest result column any collector reads.
constexpr int kRows = 3;
constexpr int kColumns = 11;
constexpr size_t kCellLength = 300;  // longer than any field

// Every cell tells its row and column, as text and as the leading number.
std::string Cell(int row, int column) {
    // Cell(2, 5) starts "205:", and its first letter is 'a' + (4 + 5) % 26, which is 'j'. Integer
    // fields therefore read 205, and text fields differ from column to column even after they are
    // cut.
    std::string text = std::to_string(row * 100 + column) + ":";
    while (text.size() < kCellLength) text += static_cast<char>('a' + (text.size() + column) % 26);
    return text;
}

// The text is taken as exactly 16 characters. The tests compare these stamps as strings, so their
// bounds hold only while this format sorts like the time it encodes.
std::string Stamp(time_t seconds) {
    char text[16];
    TimeSince70ToTremac(static_cast<long>(seconds), text);
    return std::string(text, 16);
}

class Family : public JavaCollectorTest {};

// The three-row scenario is written once with call recording on. Each table is then sampled in
// turn and checked against its field list.
TEST_F(Family, EveryTableMapsEveryResultColumnToItsField) {
    Scenario scenario;
    for (int r = 0; r < kRows; ++r) {
        std::vector<std::optional<std::string>> cells;
        for (int c = 0; c < kColumns; ++c) cells.push_back(Cell(r, c));
        scenario.Row(cells);
    }
    scenario.RecordCalls().Write();
    const std::string originNode = Padded(HOA_GetOriginnode(), 32);

    for (const FamilyCase& table : Members()) {
        SCOPED_TRACE(table.table);
        scenario.Write();  // empties the calls record
        // Each sample must count exactly one request.
        const int requestsBefore = RequestsCounted();
        // The before and after times bracket the sample, so each row's sdate_time must fall
        // between their stamps.
        const time_t before = std::time(nullptr);
        hoa::Sample sample = SampleOnce(table.table);
        const time_t after = std::time(nullptr);
        ASSERT_EQ(sample.count, kRows);
        EXPECT_EQ(RequestsCounted(), requestsBefore + 1);

        std::vector<ColumnInfo> columns;
        std::string error;
        ASSERT_TRUE(hoa::DescribeTable(table.table, &columns, &error)) << error;
        // The two extra columns are originnode and sdate_time, which are not part of the field
        // lists.
        ASSERT_EQ(columns.size(), table.fields.size() + 2) << "every column is mapped";

        // The expected calls are built in order: the class's set-up calls, makeRequest,
        // getNumberRows, one read per Text or Integer field per row in list order, then
        // cleardataList. Now fields add no call.
        std::vector<std::string> expectedCalls = SetUpCalls(table.javaClass);
        expectedCalls.push_back("makeRequest");
        expectedCalls.push_back("getNumberRows");
        for (int r = 0; r < kRows; ++r) {
            EXPECT_EQ(TextField(sample, r, "originnode"), originNode);
            const std::string built = TextField(sample, r, "sdate_time");
            EXPECT_GE(built, Stamp(before));
            EXPECT_LE(built, Stamp(after));
            for (const Field& field : table.fields) {
                SCOPED_TRACE(field.label);
                const ColumnInfo* column = nullptr;
                for (const ColumnInfo& candidate : columns)
                    if (std::string(candidate.name) == field.label) column = &candidate;
                ASSERT_NE(column, nullptr);
                switch (field.kind) {
                    case Field::Text:
                        // Text is expected cut to the column's declared length. Cells are 300
                        // characters long, so every text field shows that cut.
                        EXPECT_EQ(TextField(sample, r, field.label), Cell(r, field.column).substr(0, column->length));
                        expectedCalls.push_back("string " + std::to_string(r) + " " + std::to_string(field.column));
                        break;
                    case Field::Integer:
                        // An integer field must equal its cell's leading number, row * 100 +
                        // column.
                        EXPECT_EQ(IntField(sample, r, field.label), r * 100 + field.column);
                        expectedCalls.push_back("int " + std::to_string(r) + " " + std::to_string(field.column));
                        break;
                    case Field::Now: {
                        const std::string now = TextField(sample, r, field.label);
                        // A Now field is stamped no earlier than its row's sdate_time and no later
                        // than the end of the sample.
                        EXPECT_GE(now, built);
                        EXPECT_LE(now, Stamp(after));
                        break;
                    }
                }
            }
        }
        expectedCalls.push_back("cleardataList");
        // Column 0 never appears in the expected calls, so any read of it would make this
        // comparison fail.
        EXPECT_EQ(RecordedCalls(), expectedCalls);  // column 0 is never read
    }
}

// WRMTRANREQ takes tranname from column 4 ("start-4"). WRMTRTREND takes tranname from column 5 and
// starttime from column 4. Both use the same written row, with text padded to each field's width.
TEST_F(Family, RequestTablesReadTheirOddColumns) {
    Scenario().RecordCalls()
        .Row({"c0", "app", "20", "404", "start-4", "tran-5"})
        .Write();
    hoa::Sample request = SampleOnce("WRMTRANREQ");
    ASSERT_EQ(request.count, 1);
    EXPECT_EQ(TextField(request, 0, "tranname"), Padded("start-4", 256));
    EXPECT_EQ(IntField(request, 0, "statcode"), 404);

    hoa::Sample trend = SampleOnce("WRMTRTREND");
    ASSERT_EQ(trend.count, 1);
    EXPECT_EQ(TextField(trend, 0, "tranname"), Padded("tran-5", 256));
    EXPECT_EQ(TextField(trend, 0, "starttime"), Padded("start-4", 16));
    EXPECT_EQ(TextField(trend, 0, "appname"), Padded("app", 256));
    EXPECT_EQ(IntField(trend, 0, "phit"), 20);
}

// Each table below samples the same single row. The trend tables read their name from column 10
// and their start time from column 8. The plain server and client tables read their name from
// column 8, so that name is the stamp text padded to 128.
TEST_F(Family, ServerAndClientTrendsTakeTheirNameFromColumnTen) {
    Scenario()
        .Row({"c0", "app", "1", "2", "3", "4", "5", "6", "1070625063404000", "9", "name-10"})
        .Write();
    for (const char* table : {"WRMSTREND", "CATSTREND"}) {
        SCOPED_TRACE(table);
        hoa::Sample sample = SampleOnce(table);
        ASSERT_EQ(sample.count, 1);
        EXPECT_EQ(TextField(sample, 0, "servname"), Padded("name-10", 128));
        EXPECT_EQ(TextField(sample, 0, "starttime"), "1070625063404000");
        EXPECT_EQ(IntField(sample, 0, "rtspan"), 9);
    }
    for (const char* table : {"WRMCTREND", "CATCTREND"}) {
        SCOPED_TRACE(table);
        hoa::Sample sample = SampleOnce(table);
        ASSERT_EQ(sample.count, 1);
        EXPECT_EQ(TextField(sample, 0, "clientname"), Padded("name-10", 128));
    }
    for (const char* table : {"WRMSERVER", "CATCLIENT"}) {  // the plain ones: column 8
        SCOPED_TRACE(table);
        hoa::Sample sample = SampleOnce(table);
        ASSERT_EQ(sample.count, 1);
        const std::string name = std::string(table) == "WRMSERVER" ? "servname" : "clientname";
        EXPECT_EQ(TextField(sample, 0, name), Padded("1070625063404000", 128));
    }
}

// WRMWORST does not read its start time from the result; it stamps it while building the row. So
// the start time is no earlier than sdate_time and lies within the sample. alertt comes from
// column 8, which holds "6".
TEST_F(Family, WorstTransactionsStartWhenTheRowIsBuilt) {
    Scenario()
        .Row({"c0", "app", "tran", "1", "2", "3", "4", "5", "6", "column-9-is-not-read", "column-10"})
        .Row({"c0", "app", "tran", "1", "2", "3", "4", "5", "6", "column-9-is-not-read", "column-10"})
        .Write();
    const time_t before = std::time(nullptr);
    hoa::Sample sample = SampleOnce("WRMWORST");
    const time_t after = std::time(nullptr);
    ASSERT_EQ(sample.count, 2);
    for (int r = 0; r < 2; ++r) {
        const std::string start = TextField(sample, r, "starttime");
        EXPECT_GE(start, TextField(sample, r, "sdate_time"));
        EXPECT_GE(start, Stamp(before));
        EXPECT_LE(start, Stamp(after));
        EXPECT_EQ(TextField(sample, r, "tranname"), Padded("tran", 256));
        EXPECT_EQ(IntField(sample, r, "alertt"), 6);
    }
}

}  // namespace
