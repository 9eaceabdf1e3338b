// A running framework with the test table registered and three workers.
#pragma once

#include <gtest/gtest.h>

#include "hoa.h"
#include "test_table.h"

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework is reset before the table is registered, and again in TearDown, so
        // registrations and requests do not carry over between tests.
        hoa::ResetForTest();
        // The filter tests rely on these three rows, in this order.
        table.SetRows({MakeRow("alpha", 1, "A1"), MakeRow("beta", 2, "B2"), MakeRow("gamma", 3, "C3")});
        ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&table));
        hoa::StartWorkers(3);
    }
    void TearDown() override { hoa::ResetForTest(); }

    // Opens, samples and closes one request; the rows' NAME fields, trimmed.
    std::vector<std::string> Names(const std::vector<hoa::Condition>& where) {
        std::string error;
        unsigned long id = hoa::OpenRequest("TESTTAB", where, &error);
        EXPECT_NE(0u, id) << error;
        hoa::Sample sample;
        EXPECT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
        EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
        std::vector<std::string> names;
        for (int i = 0; i < sample.count; ++i) {
            // sample.rows is one byte buffer; row i starts at i * rowLength.
            const TestRow* row = reinterpret_cast<const TestRow*>(sample.rows.data() + i * sample.rowLength);
            std::string name(row->name, sizeof row->name);
            // This trims the trailing blanks. For an all-blank name, find_last_not_of returns
            // npos, and npos + 1 wraps to 0, which gives an empty string.
            names.push_back(name.substr(0, name.find_last_not_of(' ') + 1));
        }
        return names;
    }

    TestManager table;
};
