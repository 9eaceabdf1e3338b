// What the bridge tests share: the fixture with its private trace, and
// readers of result cells (the settings are the support library's).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jni/kx3sjni.h"
#include "kx3testsettings.h"
#include "trace_capture.h"

// Fully qualified name of a test data-access class.
inline std::string TestClass(const std::string& name) {
    return "com/vorn/halden/kx3/bridgetest/" + name;
}

// Cell text of the current request, exactly width bytes.
std::string Cell(SimpleJNI* bridge, int row, int column, int width = 64);
// The same without trailing blanks.
std::string TrimmedCell(SimpleJNI* bridge, int row, int column, int width = 64);

// A bridge test: a private trace with the bridge's records at every level,
// and no "-Xcheck:jni" warning written by the virtual machine during the test.
class BridgeTest : public ::testing::Test {
protected:
    BridgeTest() : trace("error,kx3sjni=all") {}
    void TearDown() override {
        EXPECT_EQ(0, trace.Count("WARNING")) << trace.Contents();
    }

    // setUpRequest, makeRequest and getNumberRows of one test class.
    int RunRequest(SimpleJNI* bridge, const std::string& name);
    // How many objects of the kind the Java side still reaches after collection.
    int LiveObjects(SimpleJNI* bridge, const char* kind);

    TraceCapture trace;
};
