/*
 * Builds result rows in which every cell encodes its own position, then checks delivered rows and
 * recorded calls against where each field should come from. MappedRows fills a recording scenario
 * with MappedCell text. ExpectFields compares each field of a sample row to the cell or key its
 * FieldSource names, padded to the field's width. ReadsOf, ConstructCalls and Then assemble the
 * expected call record, and ExpectEveryColumnCovered checks that the sources leave no column
 * unexplained.
 */
#include "kx3policytest.h"

#include <algorithm>
#include <cstring>

std::string MappedCell(int row, int column) {
    // For example, row 1, column 2 gives the number 2002 and the text 2002-r1c2.
    return std::to_string(MappedNumber(row, column)) + "-r" + std::to_string(row) + "c" + std::to_string(column);
}

// The numbers are distinct while the column stays below 1000; row 0 starts at 1000.
int32_t MappedNumber(int row, int column) { return 1000 * (row + 1) + column; }

Scenario MappedRows(int rows, int columns) {
    Scenario scenario;
    // Recording is on so tests can compare the calls with ReadsOf.
    scenario.RecordCalls();
    for (int r = 0; r < rows; ++r) {
        std::vector<std::optional<std::string>> cells;
        for (int c = 0; c < columns; ++c) cells.push_back(MappedCell(r, c));
        scenario.Row(cells);
    }
    return scenario;
}

FieldSource FromText(const std::string& label, int column) { return {FieldSource::Text, label, column, ""}; }
FieldSource FromInt(const std::string& label, int column) { return {FieldSource::Int, label, column, ""}; }
// A key source reads no result column, so its column is -1.
FieldSource FromKey(const std::string& label, const std::string& key) { return {FieldSource::Key, label, -1, key}; }

void ExpectFields(const hoa::Sample& sample, int row, int resultRow, const std::vector<FieldSource>& sources) {
    for (const FieldSource& source : sources) {
        SCOPED_TRACE(source.label);
        switch (source.kind) {
            case FieldSource::Text: {
                const std::string field = TextField(sample, row, source.label);
                // The expected cell is padded to the field's own length before the comparison.
                EXPECT_EQ(field, Padded(MappedCell(resultRow, source.column), field.size()));
                break;
            }
            case FieldSource::Int:
                EXPECT_EQ(IntField(sample, row, source.label), MappedNumber(resultRow, source.column));
                break;
            case FieldSource::Key: {
                const std::string field = TextField(sample, row, source.label);
                EXPECT_EQ(field, Padded(source.key, field.size()));
                break;
            }
        }
    }
}

void ExpectEveryColumnCovered(const std::string& table, const std::vector<FieldSource>& sources,
                              const std::vector<std::string>& others) {
    std::vector<ColumnInfo> columns;
    std::string error;
    ASSERT_TRUE(hoa::DescribeTable(table, &columns, &error)) << error;
    for (const ColumnInfo& column : columns) {
        const std::string label = column.name;
        // These two columns are always allowed, so they need neither a source nor an entry in
        // others.
        if (label == "originnode" || label == "sdate_time") continue;
        const bool sourced = std::any_of(sources.begin(), sources.end(),
                                         [&](const FieldSource& source) { return source.label == label; });
        const bool other = std::find(others.begin(), others.end(), label) != others.end();
        EXPECT_TRUE(sourced || other) << table << " column " << label << " has no expected source";
    }
}

std::vector<std::string> ReadsOf(const std::vector<FieldSource>& sources, int row) {
    std::vector<std::string> reads;
    for (const FieldSource& source : sources) {
        // Key sources read nothing from the result and add no line; for example, a Text source on
        // column 3 of row 0 gives string 0 3.
        if (source.kind == FieldSource::Text)
            reads.push_back("string " + std::to_string(row) + " " + std::to_string(source.column));
        if (source.kind == FieldSource::Int)
            reads.push_back("int " + std::to_string(row) + " " + std::to_string(source.column));
    }
    return reads;
}

// calls is taken by value, so the caller's vector stays unchanged.
std::vector<std::string> Then(std::vector<std::string> calls, const std::vector<std::string>& more) {
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

std::vector<std::string> ConstructCalls(const std::string& javaClass) {
    std::vector<std::string> calls = SetUpCalls(javaClass);
    // Drops the trailing setupDB call, which keyed requests do not reach before their set-up.
    calls.resize(2);  // construct, setupJKS
    return calls;
}

std::string OriginNode() {
    const char* node = HOA_GetOriginnode();
    // A null origin node is treated as empty and padded to 32 like any other value.
    return Padded(node != nullptr ? node : "", 32);
}
