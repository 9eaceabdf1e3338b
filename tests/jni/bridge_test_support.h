// What the bridge tests share: the settings of a test virtual machine, the
// fixture with its private trace, and readers of result cells.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "jni/kx3sjni.h"
#include "trace_capture.h"

// Fully qualified name of a test data-access class.
inline std::string TestClass(const std::string& name) {
    return "com/vorn/halden/kx3/bridgetest/" + name;
}

// Points the settings at the test class path and the given message file, and
// KX3_LIBJVM at the build's virtual machine library.
void UseTestSettings(const std::string& classPathDir, const std::string& msgFileName);

// Copies text into a setting field, terminated, cut to fit.
void SetSetting(char* field, size_t size, const std::string& text);
template <size_t N>
void SetSetting(char (&field)[N], const std::string& text) {
    SetSetting(field, N, text);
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
