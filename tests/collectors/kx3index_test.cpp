// The index of the tables in tables/README.md against the catalogue, the
// collector .def files and the sources, written and made by the build, row
// by row.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collectors/kx3data.h"
#include "collectors/kx3family.h"
#include "tables/kx3catalogue.h"

namespace {

const std::string kSourceDir = KX3_SOURCE_DIR;
const std::string kBinaryDir = KX3_BINARY_DIR;
const std::string kJavaPackage = "com/vorn/halden/kx3/";

// What the collector .def files say of a table.
struct DefEntry {
    const char* table;
    const char* kind;
    const kx3_java_request* request;
    const char* def;      // the .def file that holds its line
    const char* binding;  // the line its collector source must hold
};

const char* DataKind(const char* step, int numKeys) {
    if (std::strcmp(step, "PROPERTIES") == 0) return "property";
    return numKeys > 0 ? "keyed" : "unkeyed";
}

const std::vector<DefEntry>& DefEntries() {
    static const std::vector<DefEntry> entries = {
#define KX3_FAMILY(t, javaClass, ...) {kx3_##t##_table_name, "family", &kx3_##t##_request, "kx3family.def", "KX3_FAMILY_COLLECTOR(" #t ")"},
#include "collectors/kx3family.def"
#define KEYS(...) (kx3data::KeyColumns{__VA_ARGS__}.count)
#define KX3_DATA(t, className, step, keyColumns, settings, ...) \
    {kx3_##t##_table_name, DataKind(#step, keyColumns), &kx3_##t##_request, "kx3data.def",          \
     "KX3_DATA_COLLECTOR(" #t ")"},
#include "collectors/kx3data.def"
    };
    return entries;
}

const DefEntry* FindDefEntry(const std::string& table) {
    for (const DefEntry& entry : DefEntries())
        if (table == entry.table) return &entry;
    return nullptr;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

std::string Trim(const std::string& text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// The cells of a Markdown table row "| a | b |".
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) cells.push_back(Trim(cell));
    return cells;
}

// The rows of the index: the table whose header starts with "| TABLE |".
std::vector<std::vector<std::string>> IndexRows() {
    std::istringstream in(ReadFile(kSourceDir + "/tables/README.md"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool inIndex = false;
    while (std::getline(in, line)) {
        if (line.rfind("| TABLE |", 0) == 0) {
            inIndex = true;
            std::getline(in, line);  // the separator
            continue;
        }
        if (!inIndex) continue;
        if (line.rfind("|", 0) != 0) break;
        rows.push_back(Cells(line));
    }
    return rows;
}

// "[name](target)": the link's text and target.
bool ParseLink(const std::string& cell, std::string& text, std::string& target) {
    const size_t close = cell.find("](");
    if (cell.empty() || cell.front() != '[' || close == std::string::npos || cell.back() != ')') return false;
    text = cell.substr(1, close - 1);
    target = cell.substr(close + 2, cell.size() - close - 3);
    return true;
}

TEST(TableIndex, HasOneRowPerTableInTheCataloguesOrder) {
    const auto rows = IndexRows();
    ASSERT_EQ(static_cast<int>(rows.size()), KX3_NUM_TABLES);
    for (int i = 0; i < KX3_NUM_TABLES; ++i) {
        const kx3_table_def& def = *kx3_catalogue[i];
        SCOPED_TRACE(def.table);
        ASSERT_EQ(rows[i].size(), 6u);
        EXPECT_EQ(rows[i][0], def.table);
        EXPECT_EQ(rows[i][1], def.code);
    }
}

TEST(TableIndex, LinksTheBindingAndTheCollectorOfEachTable) {
    const auto rows = IndexRows();
    ASSERT_EQ(static_cast<int>(rows.size()), KX3_NUM_TABLES);
    for (int i = 0; i < KX3_NUM_TABLES; ++i) {
        const kx3_table_def& def = *kx3_catalogue[i];
        SCOPED_TRACE(def.table);
        const std::string binding = std::string(def.bindingUnit) + ".cpp";
        EXPECT_EQ(rows[i][2], "`" + binding + "`");
        EXPECT_TRUE(FileExists(kBinaryDir + "/tables/" + binding)) << binding;
        std::string text, target;
        ASSERT_TRUE(ParseLink(rows[i][3], text, target)) << rows[i][3];
        EXPECT_EQ(target, "../collectors/" + text);
        EXPECT_TRUE(FileExists(kSourceDir + "/tables/" + target)) << target;
        // A collector written as data is named by its .def file; one of its
        // own by its source.
        const DefEntry* entry = FindDefEntry(def.table);
        EXPECT_EQ(text, entry != nullptr ? std::string(entry->def) : std::string(def.collectorUnit) + ".cpp");
    }
}

TEST(TableIndex, NamesTheJavaClassAndKindOfEachCollector) {
    const auto rows = IndexRows();
    ASSERT_EQ(static_cast<int>(rows.size()), KX3_NUM_TABLES);
    size_t fromDefs = 0;
    for (int i = 0; i < KX3_NUM_TABLES; ++i) {
        const kx3_table_def& def = *kx3_catalogue[i];
        SCOPED_TRACE(def.table);
        const std::string& javaClass = rows[i][4];
        const std::string& kind = rows[i][5];
        const std::string source = std::string(def.collectorUnit) + ".cpp";
        const DefEntry* entry = FindDefEntry(def.table);
        // The source of a collector as data is made by the build.
        const std::string collector =
            ReadFile((entry != nullptr ? kBinaryDir : kSourceDir) + "/collectors/" + source);
        ASSERT_FALSE(collector.empty()) << source;
        if (entry != nullptr) {
            ++fromDefs;
            EXPECT_EQ(kind, entry->kind);
            EXPECT_EQ(kJavaPackage + javaClass, entry->request->javaClass);
            EXPECT_NE(collector.find(entry->binding), std::string::npos) << entry->binding;
        } else {
            // Code of its own: the class it asks, if any, is in its source.
            EXPECT_EQ(kind, "own");
            if (javaClass == "—")
                EXPECT_EQ(collector.find(kJavaPackage), std::string::npos);
            else
                EXPECT_NE(collector.find('"' + kJavaPackage + javaClass + '"'), std::string::npos) << javaClass;
        }
    }
    EXPECT_EQ(fromDefs, DefEntries().size());
}

}  // namespace
