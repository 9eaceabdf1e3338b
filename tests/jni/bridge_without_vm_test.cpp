// A bridge whose thread could not be attached (no virtual machine in this
// process) fails every operation with an error trace and touches nothing;
// the virtual machine's message hook writes to the trace.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "jni/kx3sjni.h"
#include "trace_capture.h"

namespace {

// Packs its arguments into a va_list and hands them to the hook, which takes one as vfprintf does,
// so the test calls the hook the way the virtual machine would; its return value is passed
// through.
int CallHook(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int rc = SimpleJNI::RAS1_JVM_Error(stderr, format, args);
    va_end(args);
    return rc;
}

TEST(BridgeWithoutVM, AttachFailureIsTracedAndEveryOperationFails) {
    // Records are captured only while this object lives, so each test counts only its own traces.
    TraceCapture trace("error,kx3sjni=all");
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_NE(nullptr, bridge);
    // A second call must return the same per-thread instance without trying to attach again, which
    // is why the attach error below is expected exactly once.
    EXPECT_EQ(bridge, SimpleJNI::getThreadInstance());
    EXPECT_EQ(1, trace.CountMessage("Error: AttachCurrentThread failed"));
    EXPECT_EQ(1, trace.CountMessage("_pThreadEnv set to (nil)"));

    // The output buffers and the blank fillers have no room for a terminator; each is passed with
    // its explicit length, as the fixed-width record fields need.
    char field[6];
    char blanks[4] = {' ', ' ', ' ', ' '};
    STAT_PROPERTIES stats = {};
    char text[1024];
    char locale[4];
    // The 22 calls cover every overload, including the int and long forms of setFilters. Each must
    // return 0 and trace one not-attached error, which gives the count of 22 below.
    const int results[] = {
        bridge->setUpRequest("com/vorn/halden/kx3/WRMApp"),
        bridge->findClass("com/vorn/halden/kx3/WRMApp"),
        bridge->constructClass("c", "u", "l", "p"),
        bridge->setupJSK("f", "p"),
        bridge->getMethodIdElementInt(),
        bridge->getMethodIdElementString(),
        bridge->setFilters("a"),
        bridge->setFilters("a", "b"),
        bridge->setFilters("a", "b", "c"),
        bridge->setFilters("a", "b", 1),
        bridge->setFilters("a", 1),
        bridge->setFilters("a", 1, 2),
        bridge->setFilters("a", 1L, 2L),
        bridge->setupDB("1", "2", "3", "4", "5", "6", "7", "8"),
        bridge->setupDBH("1", "2", "3", "4", "5", "6", "7", "8"),
        bridge->makeRequest(),
        bridge->getNumberRows(),
        bridge->cleardataList(),
        bridge->printData(),
        bridge->getManagedSystemName(field, 6, blanks, 4, blanks, 4, blanks, 4, blanks, 4),
        bridge->getStatProperties(&stats),
        bridge->getMessageText("KX31030I", text),
    };
    for (int result : results) EXPECT_EQ(0, result);
    EXPECT_EQ(22, trace.CountMessage("Error: thread is not attached to the Java Virtual Machine"));

    // These report failure as 1, or always 1, by their own convention.
    EXPECT_EQ(1, bridge->printJavaSystemProperty("java.version"));
    EXPECT_EQ(1, bridge->getLocale(locale, 4, locale, 4));

    // field still holds garbage here; without a virtual machine the call must still blank all six
    // bytes.
    bridge->getElementString(field, 6, 0, 0);
    EXPECT_EQ(std::string(6, ' '), std::string(field, 6));
    EXPECT_EQ(0, bridge->getElementInt(0, 0));
}

TEST(BridgeWithoutVM, VirtualMachineMessagesGoToTheTraceWhateverTheLevel) {
    // The level "none" shows that the hook's output reaches the trace even when ordinary records
    // are switched off; "%s %d" with "heap" and 42 must come out formatted.
    TraceCapture trace("none");
    EXPECT_EQ(0, CallHook("Error occurred during initialization of VM: %s %d\n", "heap", 42));
    EXPECT_EQ(1, trace.CountMessage("Error occurred during initialization of VM: heap 42"));
}

TEST(BridgeWithoutVM, UnloadWithoutLibraryOnlyTraces) {
    TraceCapture trace("error,kx3sjni=all");
    // Calling it twice shows that unloading without a loaded library neither fails nor stays
    // silent: each call traces its message.
    SimpleJNI::unloadVM();
    SimpleJNI::unloadVM();
    EXPECT_EQ(2, trace.CountMessage("Unloading Java Virtual Machine..."));
}

}  // namespace
