// Test helper: the table fixture, a plain-text description of the 38 tables
// kept apart from the catalogue so that the two must agree.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct FixtureColumn {
    int index = 0;
    std::string name;
    int type = 0;
    int offset = 0;
    int width = 0;
};

struct FixtureTable {
    std::string name;
    std::string code;
    int numColumns = 0;
    int rowLength = 0;
    std::vector<FixtureColumn> columns;
};

// Tables in file order; empty when the file cannot be read.
inline std::vector<FixtureTable> LoadTableFixture(const std::string& path) {
    std::vector<FixtureTable> tables;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        if (!(words >> first) || first[0] == '#') continue;
        if (first == "table") {
            FixtureTable table;
            words >> table.name >> table.code >> table.numColumns >> table.rowLength;
            tables.push_back(table);
        } else if (!tables.empty()) {
            FixtureColumn column;
            column.index = std::stoi(first);
            words >> column.name >> column.type >> column.offset >> column.width;
            tables.back().columns.push_back(column);
        }
    }
    return tables;
}

inline std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}
