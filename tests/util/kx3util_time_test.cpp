// The 16-character timestamp.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>

#include "util/kx3util.h"

namespace {

// The fields are turned into seconds with mktime, so they are read as local time. A tm_isdst of -1
// lets mktime decide whether daylight saving applies.
long LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return static_cast<long>(mktime(&t));
}

// Writes into a larger buffer to show that exactly 16 bytes are written.
std::string Stamp(long seconds, std::string* after = nullptr) {
    // 24 bytes of '#' are used: the stamp is the first 16, and the last 8 must stay '#'.
    std::string buffer(24, '#');
    TimeSince70ToTremac(seconds, &buffer[0]);
    if (after) *after = buffer.substr(16);
    return buffer.substr(0, 16);
}

struct StampCase {
    int year, month, day, hour, minute, second;
    const char* expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.expected; }

class Timestamp : public ::testing::TestWithParam<StampCase> {};

// The stamp is the years since 1900 in three digits, then month, day, hour, minute and second in
// two digits each, then "000". For example, 2007-06-25 06:34:04 gives "107" "0625" "063404" "000".
TEST_P(Timestamp, IsCenturyYearMonthDayHourMinuteSecondAndZeroMillis) {
    const StampCase& c = GetParam();
    std::string after;
    EXPECT_EQ(Stamp(LocalSeconds(c.year, c.month, c.day, c.hour, c.minute, c.second), &after), c.expected);
    // The eight bytes after the stamp must be untouched.
    EXPECT_EQ(after, "########");
}

INSTANTIATE_TEST_SUITE_P(Cases, Timestamp,
                         ::testing::Values(StampCase{2007, 6, 25, 6, 34, 4, "1070625063404000"},
                                           StampCase{1999, 12, 31, 23, 59, 59, "0991231235959000"},
                                           StampCase{2026, 1, 2, 0, 0, 0, "1260102000000000"},
                                           StampCase{2899, 7, 1, 12, 0, 0, "9990701120000000"},
                                           // Years before 1900 as the format gives them: a minus sign
                                           // and two digits.
                                           StampCase{1899, 12, 31, 23, 59, 59, "-011231235959000"},
                                           StampCase{1850, 6, 1, 8, 0, 0, "-500601080000000"},
                                           StampCase{1801, 1, 1, 0, 0, 0, "-990101000000000"}));

TEST(TimestampFarFuture, YearsFrom2900OnNeverWritePastSixteenBytes) {
    std::string after;
    std::string stamp = Stamp(LocalSeconds(2900, 3, 4, 5, 6, 7), &after);
    // The three low digits of the years since 1900 are kept.
    EXPECT_EQ(stamp, "0000304050607000");
    EXPECT_EQ(after, "########");
}

TEST(TimestampFarPast, YearsBefore1801KeepTheEarliestThreeCharacterYear) {
    for (int year : {1800, 1700, 1000, 900}) {
        SCOPED_TRACE(year);
        std::string after;
        // 1800, 1700, 1000 and 900 all give "-99" as the year, the same as 1801.
        EXPECT_EQ(Stamp(LocalSeconds(year, 2, 3, 4, 5, 6), &after), "-990203040506000");
        EXPECT_EQ(after, "########");
    }
}

}  // namespace
