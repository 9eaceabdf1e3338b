// Data requests through the bridge on a real virtual machine.
#include <functional>
#include <string>
#include <vector>

#include "base/kx3settings.h"
#include "bridge_test_support.h"

namespace {

using RequestTest = BridgeTest;

// A class missing from the class path makes setUpRequest return 0, with one error record and one
// described NoClassDefFoundError; the follow-up request shows that no exception was left pending.
TEST_F(RequestTest, ClassNotOnClassPathFailsAndLeavesBridgeUsable) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_NE(nullptr, bridge);
    std::string missing = TestClass("NotThere");
    EXPECT_EQ(0, bridge->setUpRequest(missing.c_str()));
    EXPECT_EQ(1, trace.CountMessage("Error: Unable to find class <" + missing + ">"));
    EXPECT_EQ(1, trace.Count("Java exception: java.lang.NoClassDefFoundError"));

    EXPECT_EQ(3, RunRequest(bridge, "EchoTable"));
    EXPECT_EQ(1, bridge->cleardataList());
}

// Describes one way setUpRequest fails after the class was found; the expected record is the error
// prefix, a blank, then the class name in angle brackets.
struct SetUpFailure {
    const char* className;
    const char* error;    // prefix, completed by " <class>"
    const char* thrown;   // Java exception described into the trace, or null
};

class SetUpFailureTest : public BridgeTest, public ::testing::WithParamInterface<SetUpFailure> {};

TEST_P(SetUpFailureTest, FailsWithItsErrorAndBridgeStaysUsable) {
    const SetUpFailure& c = GetParam();
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    std::string name = TestClass(c.className);
    EXPECT_EQ(0, bridge->setUpRequest(name.c_str()));
    EXPECT_EQ(1, trace.CountMessage(std::string(c.error) + " <" + name + ">"));
    // A refused key-store setup returns failure instead of throwing, so that case has no Java
    // exception line to count.
    if (c.thrown != nullptr) {
        EXPECT_EQ(1, trace.Count(std::string("Java exception: ") + c.thrown));
    }

    EXPECT_EQ(3, RunRequest(bridge, "EchoTable"));
    EXPECT_EQ(1, bridge->cleardataList());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SetUpFailureTest,
    ::testing::Values(
        SetUpFailure{"Failures$ThrowingConstructor", "Error: Failed to create class object for class",
                     "java.lang.IllegalStateException: constructor refuses"},
        SetUpFailure{"Failures$RefusingKeyStore", "Error: setupJSK call failed for class", nullptr},
        SetUpFailure{"Failures$NoStringReader", "Error: Failed to get getElementString method id for class",
                     "java.lang.NoSuchMethodError"}));

// EchoTable answers with the settings it was handed: row 0 holds server URL, user and password,
// and row 1 holds key store path and password, so RunRequest must report three rows.
TEST_F(RequestTest, SetUpRequestHandsOverServerAndKeyStoreSettings) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));
    EXPECT_EQ(KX3_OSTR_URL, TrimmedCell(bridge, 0, 0));
    EXPECT_EQ("tester", TrimmedCell(bridge, 0, 1));
    EXPECT_EQ("login-secret", TrimmedCell(bridge, 0, 2));
    EXPECT_EQ("/keys/agent.jks", TrimmedCell(bridge, 1, 0));
    EXPECT_EQ("store-secret", TrimmedCell(bridge, 1, 1));
    EXPECT_EQ(1, bridge->cleardataList());
}

// Lists what EchoTable writes into row 2: first the JNI signature of the overload Java received,
// then each argument as text.
struct FilterCase {
    const char* name;
    std::function<int(SimpleJNI*)> call;
    std::vector<std::string> received;  // signature, then the values Java got
};

// Each overload runs in a fresh request, since cleardataList ends the one before; values at the
// edges of int and long show that nothing is narrowed: 0x123456789A arrives as 78187493530 and
// -0x100000001 as -4294967297.
TEST_F(RequestTest, EachSetFiltersOverloadReachesJavaWithItsSignatureAndValues) {
    const std::vector<FilterCase> cases = {
        {"string", [](SimpleJNI* b) { return b->setFilters("pcy-1"); }, {"(Ljava/lang/String;)V", "pcy-1"}},
        {"string,string",
         [](SimpleJNI* b) { return b->setFilters("pcy-1", "agt 2"); },
         {"(Ljava/lang/String;Ljava/lang/String;)V", "pcy-1", "agt 2"}},
        {"string,string,string",
         [](SimpleJNI* b) { return b->setFilters("a", "", "c"); },
         {"(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", "a", "", "c"}},
        {"string,string,int",
         [](SimpleJNI* b) { return b->setFilters("a", "b", -5); },
         {"(Ljava/lang/String;Ljava/lang/String;I)V", "a", "b", "-5"}},
        {"string,int",
         [](SimpleJNI* b) { return b->setFilters("a", 2147483647); },
         {"(Ljava/lang/String;I)V", "a", "2147483647"}},
        {"string,int,int",
         [](SimpleJNI* b) { return b->setFilters("a", 7, -2147483647 - 1); },
         {"(Ljava/lang/String;II)V", "a", "7", "-2147483648"}},
        {"string,long,long",
         [](SimpleJNI* b) { return b->setFilters("a", 0x123456789AL, -0x100000001L); },
         {"(Ljava/lang/String;JJ)V", "a", "78187493530", "-4294967297"}},
    };
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(1, bridge->setUpRequest(TestClass("EchoTable").c_str()));
        EXPECT_EQ(1, c.call(bridge));
        ASSERT_EQ(1, bridge->makeRequest());
        // Column i of row 2 holds the i-th received entry, with column 0 being the signature.
        for (size_t i = 0; i < c.received.size(); ++i)
            EXPECT_EQ(c.received[i], TrimmedCell(bridge, 2, static_cast<int>(i)));
        EXPECT_EQ(1, bridge->cleardataList());
    }
}

// A null second filter is refused before Java is called, so setFilters returns 0 with a
// NewStringUTF error record, and row 2 column 0 stays empty because EchoTable recorded no
// signature.
TEST_F(RequestTest, SetFiltersWithNullStringFailsWithoutCallingJava) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(1, bridge->setUpRequest(TestClass("EchoTable").c_str()));
    EXPECT_EQ(0, bridge->setFilters("a", nullptr));
    EXPECT_EQ(1, trace.CountMessage("Error: Failed to get NewStringUTF for filter for class <" +
                                    TestClass("EchoTable") + ">"));
    ASSERT_EQ(1, bridge->makeRequest());
    EXPECT_EQ("", TrimmedCell(bridge, 2, 0));
    EXPECT_EQ(1, bridge->cleardataList());
}

// setupDB hands over eight strings plus KX3_HoursDisplay and KX3_SummarizationInterval, which
// EchoTable echoes as 11 and 22; setupDBH hands over only the eight strings.
TEST_F(RequestTest, SetupDBHandsOverEightSettingsAndTheTwoDisplayInts) {
    // These globals are shared by the whole process, so they are saved here and put back at the
    // end.
    int32_t savedHours = KX3_HoursDisplay;
    int32_t savedInterval = KX3_SummarizationInterval;
    KX3_HoursDisplay = 11;
    KX3_SummarizationInterval = 22;
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();

    ASSERT_EQ(1, bridge->setUpRequest(TestClass("EchoTable").c_str()));
    EXPECT_EQ(1, bridge->setupDB("./instagg.dat", "./aggragg.dat", "DB2", "dbhost", "50000", "KX3DB", "dbuser",
                                 "dbpass"));
    ASSERT_EQ(1, bridge->makeRequest());
    std::vector<std::string> expected = {"setupDB", "./instagg.dat", "./aggragg.dat", "DB2", "dbhost", "50000",
                                         "KX3DB",   "dbuser",        "dbpass",        "11",  "22"};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], TrimmedCell(bridge, 2, static_cast<int>(i)));
    EXPECT_EQ(1, bridge->cleardataList());

    ASSERT_EQ(1, bridge->setUpRequest(TestClass("EchoTable").c_str()));
    EXPECT_EQ(1, bridge->setupDBH("i", "a", "t", "h", "p", "n", "u", "w"));
    ASSERT_EQ(1, bridge->makeRequest());
    // The cell after the eight strings is empty, because setupDBH passes no display ints.
    expected = {"setupDBH", "i", "a", "t", "h", "p", "n", "u", "w", ""};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], TrimmedCell(bridge, 2, static_cast<int>(i)));
    EXPECT_EQ(1, bridge->cleardataList());

    KX3_HoursDisplay = savedHours;
    KX3_SummarizationInterval = savedInterval;
}

// makeRequest fails in two ways: the Java method returns nonzero, which gives a record naming the
// class, or it throws, which gives a record without the class plus one described exception.
TEST_F(RequestTest, MakeRequestFailsOnNonZeroResultAndOnException) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    std::string failing = TestClass("Failures$FailingRequest");
    ASSERT_EQ(1, bridge->setUpRequest(failing.c_str()));
    EXPECT_EQ(0, bridge->makeRequest());
    EXPECT_EQ(1, trace.CountMessage("Error: makeRequest call failed for class <" + failing + ">"));

    ASSERT_EQ(1, bridge->setUpRequest(TestClass("Failures$ThrowingRequest").c_str()));
    EXPECT_EQ(0, bridge->makeRequest());
    EXPECT_EQ(1, trace.CountMessage("Error: exception occurred during makeRequest"));
    EXPECT_EQ(1, trace.Count("Java exception: java.lang.IllegalStateException: request refuses"));

    EXPECT_EQ(3, RunRequest(bridge, "EchoTable"));
    EXPECT_EQ(1, bridge->cleardataList());
}

// getNumberRows returns 0 both for an empty result and for a count of -1 from Java, so only the
// trace tells them apart: a plain note for the first and an error record for the second.
TEST_F(RequestTest, GetNumberRowsZeroIsNoErrorAndMinusOneIsFailure) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    std::string empty = TestClass("Failures$EmptyResult");
    EXPECT_EQ(0, RunRequest(bridge, "Failures$EmptyResult"));
    EXPECT_EQ(1, trace.CountMessage("getNumberRows returned 0 rows for class <" + empty + ">"));
    EXPECT_EQ(0, trace.Count("Error:"));

    std::string broken = TestClass("Failures$BrokenCount");
    EXPECT_EQ(0, RunRequest(bridge, "Failures$BrokenCount"));
    EXPECT_EQ(1, trace.CountMessage("Error: getNumberRows method failed for class <" + broken + ">"));
}

// Describes one getElementString call, reading the cell at row 0 of column into a field of width
// bytes.
struct FieldCase {
    int column;
    int width;
    std::string expected;  // exactly width bytes
};

// getElementString writes exactly width bytes of JNI modified UTF-8 and no terminator: longer text
// is cut at the byte, even inside a character, and null, empty or shorter text is padded with
// blanks; U+0000 appears as C0 80, and a supplementary character appears as two three-byte
// surrogate halves.
TEST_F(RequestTest, ElementStringFillsExactlyTheFieldWidth) {
    const std::vector<FieldCase> cases = {
        {0, 10, "abcdefghij"},
        {0, 4, "abcd"},
        {0, 1, "a"},
        {0, 14, "abcdefghij    "},
        {1, 5, "     "},                                       // null
        {2, 3, "   "},                                         // empty
        {3, 6, "a\xC3\xA9" "b  "},                             // two-byte character
        {3, 2, "a\xC3"},                                       // cut inside it
        {4, 4, "\xE2\x82\xAC\xE2"},                            // three-byte characters
        {5, 8, "x\xED\xA0\xBD\xED\xB8\x80y"},                  // supplementary: two three-byte halves
        {5, 3, "x\xED\xA0"},
        {6, 5, std::string("a\xC0\x80" "b ", 5)},              // U+0000
        {9, 1500, std::string(1400, 'z') + "\xE2\x82\xAC" + std::string(97, ' ')},  // beyond the stack buffer
        {9, 1200, std::string(1200, 'z')},
    };
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(1, RunRequest(bridge, "StringCells"));
    for (const FieldCase& c : cases) {
        SCOPED_TRACE("column " + std::to_string(c.column) + " width " + std::to_string(c.width));
        // Checks the table itself, since an expected string of the wrong length would make the
        // comparison meaningless.
        ASSERT_EQ(static_cast<size_t>(c.width), c.expected.size());
        // Bytes beyond the field must stay as they were.
        std::string buffer(static_cast<size_t>(c.width) + 8, '\x7f');
        bridge->getElementString(&buffer[0], c.width, 0, c.column);
        EXPECT_EQ(c.expected, buffer.substr(0, static_cast<size_t>(c.width)));
        EXPECT_EQ(std::string(8, '\x7f'), buffer.substr(static_cast<size_t>(c.width)));
    }
    EXPECT_EQ(42, bridge->getElementInt(0, 7));
    EXPECT_EQ(-7, bridge->getElementInt(0, 8));
    EXPECT_EQ(1, bridge->cleardataList());
}

// Reading column 99 makes the Java reader throw; the bridge returns blanks and clears the
// exception, and it traces the exception only at the first failure of a request, so each request
// adds one record. A non-numeric cell read as an int gives 0 with no exception record.
TEST_F(RequestTest, ElementReadersClearJavaExceptionsAndTraceThemOncePerRequest) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    std::string name = TestClass("StringCells");
    // Two requests show that the once-per-request trace starts again with each new request.
    for (int request = 1; request <= 2; ++request) {
        ASSERT_EQ(1, RunRequest(bridge, "StringCells"));
        EXPECT_EQ(std::string(6, ' '), Cell(bridge, 0, 99, 6));
        EXPECT_EQ(std::string(6, ' '), Cell(bridge, 0, 99, 6));
        EXPECT_EQ(0, bridge->getElementInt(0, 0));  // "abcdefghij" is no number
        EXPECT_EQ("abcdefghij", Cell(bridge, 0, 0, 10));
        EXPECT_EQ(42, bridge->getElementInt(0, 7));
        EXPECT_EQ(request,
                  trace.CountMessage("Error: exception occurred during getElementString for class <" + name + ">"));
        EXPECT_EQ(request, trace.Count("Java exception: java.lang.IndexOutOfBoundsException: no column 99"));
        EXPECT_EQ(0, trace.Count("exception occurred during getElementInt"));
        EXPECT_EQ(1, bridge->cleardataList());
    }
}

// A second request started without cleardataList must release the first: the class name is traced
// at each setUpRequest, and afterwards the probe finds no EchoTable object still reachable.
TEST_F(RequestTest, NewRequestReleasesAnAbandonedOne) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    std::string echo = TestClass("EchoTable");
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));  // no cleardataList in between
    EXPECT_EQ(2, trace.Count("_className<" + echo + "> len=" + std::to_string(echo.size())));
    // Both objects are unreachable once the probe's request replaced them:
    // neither request's local reference was left behind.
    EXPECT_EQ(0, LiveObjects(bridge, "EchoTable"));
}

// After cleardataList there is no current object, so each of the six calls fails with the same
// invalid-instance record, and the cell readers then give blanks and 0.
TEST_F(RequestTest, CallsWithoutRequestFailWithoutTouchingJava) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));
    ASSERT_EQ(1, bridge->cleardataList());

    EXPECT_EQ(0, bridge->makeRequest());
    EXPECT_EQ(0, bridge->cleardataList());
    EXPECT_EQ(0, bridge->getNumberRows());
    EXPECT_EQ(0, bridge->setFilters("a"));
    EXPECT_EQ(0, bridge->printData());
    char name[8];
    char blanks[4] = {' ', ' ', ' ', ' '};
    EXPECT_EQ(0, bridge->getManagedSystemName(name, 8, blanks, 4, blanks, 4, blanks, 4, blanks, 4));
    EXPECT_EQ(6, trace.CountMessage("Error: invalid class instance."));
    EXPECT_EQ(std::string(5, ' '), Cell(bridge, 0, 0, 5));
    EXPECT_EQ(0, bridge->getElementInt(0, 0));
}

}  // namespace
