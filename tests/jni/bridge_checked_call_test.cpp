// The checked calls of the request and service operations: a Java method that
// cannot be found or that throws fails its operation with one error record,
// its exception is described once and cleared, and the bridge stays usable.
#include <ostream>
#include <string>

#include "bridge_test_support.h"

namespace {

struct CheckedCallCase {
    const char* name;
    const char* className;
    // The operation under test, once setUpRequest succeeded; null: setUpRequest itself.
    int (*afterSetUp)(SimpleJNI* bridge);
    const char* error;   // the one error record; "<class>" stands for the class name
    const char* thrown;  // start of the Java exception's first described line
};

// Test names and failure messages show the case by its name.
void PrintTo(const CheckedCallCase& c, std::ostream* out) { *out << c.name; }

std::string withClass(const std::string& text, const std::string& className) {
    std::string result = text;
    size_t at = result.find("<class>");
    if (at != std::string::npos) result.replace(at, 7, "<" + className + ">");
    return result;
}

int managedSystemName(SimpleJNI* bridge) {
    char dest[8];
    char field[4] = {'a', ' ', ' ', ' '};
    return bridge->getManagedSystemName(dest, 8, field, 4, field, 4, field, 4, field, 4);
}

class CheckedCallTest : public BridgeTest, public ::testing::WithParamInterface<CheckedCallCase> {};

TEST_P(CheckedCallTest, FailureIsTracedOnceAndTheExceptionCleared) {
    const CheckedCallCase& c = GetParam();
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_NE(nullptr, bridge);
    std::string name = TestClass(c.className);

    int result = bridge->setUpRequest(name.c_str());
    if (c.afterSetUp != nullptr) {
        ASSERT_EQ(1, result) << trace.Contents();
        result = c.afterSetUp(bridge);
    }
    EXPECT_EQ(0, result);
    EXPECT_EQ(1, trace.CountMessage(withClass(c.error, name))) << trace.Contents();
    int errors = 0;
    for (const std::string& message : trace.Messages())
        if (message.rfind("Error: ", 0) == 0) ++errors;
    EXPECT_EQ(1, errors) << trace.Contents();
    EXPECT_EQ(1, trace.Count(std::string("Java exception: ") + c.thrown)) << trace.Contents();

    // Nothing is left pending: the next request runs (and the fixture finds
    // no warning of a call made with an exception pending).
    EXPECT_EQ(3, RunRequest(bridge, "EchoTable"));
    EXPECT_EQ(1, bridge->cleardataList());
}

const char kThrowing[] = "Failures$ThrowingCalls";

INSTANTIATE_TEST_SUITE_P(
    Calls, CheckedCallTest,
    ::testing::Values(
        CheckedCallCase{"setupJKS", "Failures$ThrowingKeyStore", nullptr,
                        "Error: exception occurred during setupJKS for class <class>",
                        "java.lang.IllegalStateException: setupJKS refuses"},
        CheckedCallCase{"setFilters", kThrowing, [](SimpleJNI* b) { return b->setFilters("a"); },
                        "Error: exception occurred during setFilters for class <class>",
                        "java.lang.IllegalStateException: setFilters refuses"},
        CheckedCallCase{"setFiltersMissing", kThrowing, [](SimpleJNI* b) { return b->setFilters("a", "b"); },
                        "Error: Failed to get setFilters method id for class <class>", "java.lang.NoSuchMethodError"},
        CheckedCallCase{"setupDB", kThrowing,
                        [](SimpleJNI* b) { return b->setupDB("i", "a", "t", "h", "p", "n", "u", "w"); },
                        "Error: exception occurred during setupDB for class <class>",
                        "java.lang.IllegalStateException: setupDB refuses"},
        CheckedCallCase{"setupDBH", kThrowing,
                        [](SimpleJNI* b) { return b->setupDBH("i", "a", "t", "h", "p", "n", "u", "w"); },
                        "Error: exception occurred during setupDBH for class <class>",
                        "java.lang.IllegalStateException: setupDBH refuses"},
        CheckedCallCase{"makeRequest", kThrowing, [](SimpleJNI* b) { return b->makeRequest(); },
                        "Error: exception occurred during makeRequest",
                        "java.lang.IllegalStateException: makeRequest refuses"},
        CheckedCallCase{"getNumberRows", kThrowing, [](SimpleJNI* b) { return b->getNumberRows(); },
                        "Error: exception occurred during getNumberRows",
                        "java.lang.IllegalStateException: getNumberRows refuses"},
        CheckedCallCase{"cleardataList", kThrowing, [](SimpleJNI* b) { return b->cleardataList(); },
                        "Error: exception occurred during cleardataList",
                        "java.lang.IllegalStateException: cleardataList refuses"},
        CheckedCallCase{"printData", kThrowing, [](SimpleJNI* b) { return b->printData(); },
                        "Error: exception occurred during printData",
                        "java.lang.IllegalStateException: printData refuses"},
        CheckedCallCase{"getManagedSystemName", kThrowing, managedSystemName,
                        "Error: exception occurred during getManagedSystemName",
                        "java.lang.IllegalStateException: getManagedSystemName refuses"},
        CheckedCallCase{"getManagedSystemNameMissing", "Failures$EmptyResult", managedSystemName,
                        "Error: Failed to get getManagedSystemName method id for class <class>",
                        "java.lang.NoSuchMethodError"}),
    [](const ::testing::TestParamInfo<CheckedCallCase>& info) { return std::string(info.param.name); });

}  // namespace
