// What the loader tells the HTTP face: the tables /metrics samples by
// default and with "all", every table's labels from the catalogue's KEY
// columns, and the agent's own figures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "agent/kx3main.h"
#include "hoa.h"
#include "hoa_http_endpoints.h"
#include "tables/kx3catalogue.h"

namespace {

// The catalogue definition is looked up by table name. An unknown table leaves def null, so the
// loop does not run and the result is empty. Key columns come back in catalogue order.
std::vector<std::string> KeyColumns(const char* table) {
    std::vector<std::string> keys;
    const kx3_table_def* def = kx3_FindTableDef(table);
    for (int i = 0; def && i < def->numColumns; ++i)
        if (def->columns[i].key) keys.push_back(def->columns[i].name);
    return keys;
}

// The default /metrics selection is every registered table except the five listed, kept in
// registration order: 38 - 5 = 33. "all" returns every table, and a lower-case table name such as
// "messagelog" selects only that table.
TEST(AgentMetrics, DefaultTablesAreThePolicyWrmAndCatTables) {
    hoa::ResetForTest();
    ASSERT_EQ(LoadAgents(), 0);
    std::vector<std::string> expected;
    for (const std::string& table : hoa::TableNames())
        if (table != "MESSAGELOG" && table != "PROPERTIES" && table != "CATTYPE" && table != "TRANNAME" &&
            table != "TRANPROP")
            expected.push_back(table);
    EXPECT_EQ(33u, expected.size());
    EXPECT_EQ(expected, hoa::http::Endpoints("").MetricsTables());
    EXPECT_EQ(hoa::TableNames(), hoa::http::Endpoints("all").MetricsTables());
    EXPECT_EQ(std::vector<std::string>{"MESSAGELOG"}, hoa::http::Endpoints("messagelog").MetricsTables());
    hoa::ResetForTest();
}

// Expected key columns for a sample of tables, in catalogue order; MESSAGELOG and PROPERTIES have
// none.
TEST(AgentMetrics, KeyColumnsNameTheRowAndAreNeverTimeOrFreeText) {
    struct Case {
        const char* table;
        std::vector<std::string> keys;
    } cases[] = {
        {"WRMAPP", {"APPNAME"}},
        {"WRMTRAN", {"APPNAME", "TRANNAME"}},
        {"CATSERVER", {"APPNAME", "SERVNAME"}},
        {"PCYSTATUS", {"PCYGRPNAME", "PCYGRPID", "PCYID", "PCYNAME", "AGTGRP"}},
        {"MESSAGELOG", {}},
        {"PROPERTIES", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.keys, KeyColumns(c.table)) << c.table;
    const std::set<std::string> neverKeys = {"SDATE_TIME", "STARTTIME", "TIMESTAMP", "MSGTEXT", "VALUE",
                                             "STATUS",     "STATUSDISP", "THRESHOLD", "INSTROOTID"};
    // Across the whole catalogue, every key column must be text, and none may carry a time,
    // free-text, status or threshold name.
    for (const kx3_table_def* def : kx3_catalogue)
        for (int i = 0; i < def->numColumns; ++i) {
            const kx3_column_def& column = def->columns[i];
            if (!column.key) continue;
            EXPECT_EQ(COLUMN_TYPE_TEXT, column.type) << def->table << "." << column.name;
            EXPECT_EQ(0u, neverKeys.count(column.name)) << def->table << "." << column.name;
        }
}

}  // namespace
