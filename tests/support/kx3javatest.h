// Test helper for the collectors with a real Java virtual machine: requests
// through the framework, the statistics, and fields of delivered rows.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "hoa.h"
#include "kx3javaenv.h"

// Armed by a test, makes the next allocation of a bridge fail (see
// kx3jvm_test_main.cpp).
extern std::atomic<bool> g_failNextBridge;

// Requests counted in the agent's statistics so far, and their total duration.
int RequestsCounted();
long double RequestSeconds();

// Opens a request, takes one sample and closes it; fails the test on error.
hoa::Sample SampleOnce(const std::string& table, const std::vector<hoa::Condition>& where = {});

// The framework with every table registered and two worker threads; the
// tables of this test binary are registered by the tests that need them.
class JavaCollectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A field of a delivered row, by label, as bytes (text) or number (integer).
std::string TextField(const hoa::Sample& sample, int row, const std::string& label);
int32_t IntField(const hoa::Sample& sample, int row, const std::string& label);
