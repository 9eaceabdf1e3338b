// Service calls through the bridge on a real virtual machine.
#include <cstring>
#include <string>
#include <vector>

#include "bridge_test_support.h"

namespace {

using ServiceTest = BridgeTest;

struct MessageCase {
    const char* key;
    int result;
    std::string text;       // expected destination text, or empty when left unchanged
    const char* error;      // expected error record, or null
};

// The destination takes at most 1023 bytes plus a terminator: the 1023-byte text of KX39001I is
// copied whole, while a longer text or an unknown key fails with 0 and leaves all 1100 bytes
// untouched; a null key returns 1 with only an invalid-argument record.
TEST_F(ServiceTest, MessageTextsUpTo1023BytesAreCopied) {
    const std::vector<MessageCase> cases = {
        {"KX39001I", 1, std::string(1023, 'm'), nullptr},
        {"KX39002I", 0, "", "Error: Max message text size exceeded for <KX39002I>"},
        {"KX39999X", 0, "", "Error: no Resource Bundle for <KX39999X>"},
        {nullptr, 1, "", "Error: Invalid argument"},
        {"KX31035I", 1, "KX3 agent for transaction response time monitoring", nullptr},
    };
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(c.key != nullptr ? c.key : "null key");
        // The 0x7f fill beyond the 1024 bytes a message may use reveals any write past the
        // terminator, or any write on a refused call.
        std::vector<char> dest(1100, '\x7f');
        EXPECT_EQ(c.result, bridge->getMessageText(c.key, dest.data()));
        if (!c.text.empty()) {
            EXPECT_EQ(c.text, std::string(dest.data()));
        } else {
            EXPECT_EQ(std::vector<char>(1100, '\x7f'), dest);
        }
        if (c.error != nullptr) {
            EXPECT_EQ(1, trace.CountMessage(c.error));
        }
    }
}

// Looking up a message text leaves the request object alone: the cell read afterwards still comes
// from the EchoTable request.
TEST_F(ServiceTest, MessageTextLeavesTheCurrentRequestAlone) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));
    char text[1024];
    EXPECT_EQ(1, bridge->getMessageText("KX31030I", text));
    EXPECT_EQ("tester", TrimmedCell(bridge, 0, 1));
    EXPECT_EQ(1, bridge->cleardataList());
}

// A null argument returns 1 with an invalid-argument record. StatisticsFeeder returns no rows but
// leaves statistics behind, which getStatProperties copies into the struct: two errors, three
// requests and an average response time of 2.0.
TEST_F(ServiceTest, StatPropertiesReadTheJavaRequestStatistics) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    EXPECT_EQ(1, bridge->getStatProperties(nullptr));
    EXPECT_EQ(1, trace.CountMessage("Error: Invalid argument"));

    ASSERT_EQ(0, RunRequest(bridge, "StatisticsFeeder"));
    STAT_PROPERTIES stats = {};
    EXPECT_EQ(1, bridge->getStatProperties(&stats));
    EXPECT_EQ(2, stats.errorCt);
    EXPECT_EQ(3, stats.requestCt);
    EXPECT_DOUBLE_EQ(2.0, stats.avgResponseTime);
    EXPECT_GT(stats.requestVolume, 0.0);
}

// getLocale copies at most the given width and no terminator, so with widths 3 and 4 the next byte
// keeps its 0x7f fill; the zeroed 1024-byte buffers yield the full strings to compare against.
TEST_F(ServiceTest, LocaleAndTimeZoneAreCutAtTheirWidthsWithoutTerminator) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    char locale[1024] = {};
    char timeZone[1024] = {};
    EXPECT_EQ(1, bridge->getLocale(locale, sizeof locale, timeZone, sizeof timeZone));
    std::string fullLocale(locale);
    std::string fullTimeZone(timeZone);
    ASSERT_GT(fullLocale.size(), 3u);
    ASSERT_GT(fullTimeZone.size(), 4u);
    EXPECT_EQ(1, trace.CountMessage("Local Locale Display was <" + fullLocale + ">"));

    char shortLocale[8];
    char shortTimeZone[8];
    std::memset(shortLocale, '\x7f', sizeof shortLocale);
    std::memset(shortTimeZone, '\x7f', sizeof shortTimeZone);
    EXPECT_EQ(1, bridge->getLocale(shortLocale, 3, shortTimeZone, 4));
    EXPECT_EQ(fullLocale.substr(0, 3), std::string(shortLocale, 3));
    EXPECT_EQ('\x7f', shortLocale[3]);
    EXPECT_EQ(fullTimeZone.substr(0, 4), std::string(shortTimeZone, 4));
    EXPECT_EQ('\x7f', shortTimeZone[4]);
}

// The four fields lose their trailing blanks but keep leading ones, are joined by '|', and the
// result is padded with blanks or cut to 12 bytes, so all-blank fields still give three separators
// and the 13th byte stays 0x7f.
TEST_F(ServiceTest, ManagedSystemNameFromBlankPaddedFields) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    ASSERT_EQ(3, RunRequest(bridge, "EchoTable"));
    struct Case {
        std::string a, b, c, d;
        std::string expected;  // 12 bytes
    };
    const std::vector<Case> cases = {
        {"    ", "    ", "    ", "    ", "|||         "},
        {"ab  ", "c   ", "  d ", "e   ", "ab|c|  d|e  "},
        {"abcd", "efgh", "ijkl", "mnop", "abcd|efgh|ij"},
        {"null", "    ", "    ", "    ", "            "},  // null answer: all blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + c.b + c.c + c.d);
        // The fields are copied because the bridge takes them as writable char pointers.
        std::string a = c.a, b = c.b, cc = c.c, d = c.d;
        char dest[14];
        std::memset(dest, '\x7f', sizeof dest);
        EXPECT_EQ(1, bridge->getManagedSystemName(dest, 12, &a[0], 4, &b[0], 4, &cc[0], 4, &d[0], 4));
        EXPECT_EQ(c.expected, std::string(dest, 12));
        EXPECT_EQ('\x7f', dest[12]);
    }
    EXPECT_EQ(1, bridge->cleardataList());
}

// printJavaSystemProperty returns 0 only when the property is found; a missing property and an
// empty name, which makes getProperty throw, both return 1, each with its own record.
TEST_F(ServiceTest, JavaSystemPropertyIsTraced) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    EXPECT_EQ(0, bridge->printJavaSystemProperty("file.separator"));
    EXPECT_EQ(1, trace.CountMessage("System Property for <file.separator> was </>"));
    EXPECT_EQ(1, bridge->printJavaSystemProperty("kx3.no.such.property"));
    EXPECT_EQ(1, trace.CountMessage("Error: no system property for <kx3.no.such.property>"));
    EXPECT_EQ(1, bridge->printJavaSystemProperty(""));  // getProperty refuses an empty name
    EXPECT_EQ(1, trace.CountMessage("Error: exception occurred during getProperty"));
}

}  // namespace
