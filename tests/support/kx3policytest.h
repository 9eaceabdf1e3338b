// Test helper for the policy and transaction collectors: result cells whose
// text and number name their row and column, the expected source of every
// field of a table, and the checks of a delivered row against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fields.h"
#include "hoa.h"
#include "kx3javaenv.h"
#include "kx3javatest.h"

// Cell (row, column) of a mapped result: "<number>-r<row>c<column>", where
// number = 1000 * (row + 1) + column, so it reads as text and as a number.
std::string MappedCell(int row, int column);
int32_t MappedNumber(int row, int column);

// A scenario of rows mapped result rows with columns cells each, whose calls
// are recorded.
Scenario MappedRows(int rows, int columns);

// Where a field of a row comes from.
struct FieldSource {
    enum Kind { Text, Int, Key };
    Kind kind;
    std::string label;   // field label
    int column;          // result column (Text, Int)
    std::string key;     // the key's value (Key)
};
FieldSource FromText(const std::string& label, int column);
FieldSource FromInt(const std::string& label, int column);
FieldSource FromKey(const std::string& label, const std::string& key);

// Expects row `row` of the sample to hold every field as its source says,
// read from result row resultRow.
void ExpectFields(const hoa::Sample& sample, int row, int resultRow, const std::vector<FieldSource>& sources);

// Expects every column of the sample's table to be ORIGINNODE, SDATE_TIME,
// one of the sources or one of the others.
void ExpectEveryColumnCovered(const std::string& table, const std::vector<FieldSource>& sources,
                              const std::vector<std::string>& others);

// The element reads of one result row, in the order of the sources.
std::vector<std::string> ReadsOf(const std::vector<FieldSource>& sources, int row);

// Appends more to calls.
std::vector<std::string> Then(std::vector<std::string> calls, const std::vector<std::string>& more);

// The calls of a keyed request up to its set-up: construct, setupJKS.
std::vector<std::string> ConstructCalls(const std::string& javaClass);

// The agent's origin node as its rows carry it.
std::string OriginNode();
