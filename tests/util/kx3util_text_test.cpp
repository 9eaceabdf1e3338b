// Fixed-width fields and key copies without padding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include "trace_capture.h"
#include "util/kx3util.h"

namespace {

// A field of width bytes between guard bytes that must stay untouched.
struct GuardedField {
    // The buffer is width + 8 bytes of '#', with the field after the first four. For width 5 that
    // is 13 bytes: guards at 0–3, field at 4–8, guards at 9–12.
    explicit GuardedField(unsigned width) : width(width), buffer(width + 8, '#') {}
    char* data() { return &buffer[4]; }
    std::string field() const { return buffer.substr(4, width); }
    // Both four-byte guards must still read "####", so nothing was written before or past the
    // field.
    bool guardsIntact() const {
        return buffer.compare(0, 4, "####") == 0 && buffer.compare(4 + width, 4, "####") == 0;
    }
    unsigned width;
    std::string buffer;
};

struct PadCase {
    const char* name;
    unsigned width;
    std::string source;
    std::string expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class CopyPadTerminated : public ::testing::TestWithParam<PadCase> {};

TEST_P(CopyPadTerminated, FillsExactlyTheField) {
    const PadCase& c = GetParam();
    GuardedField field(c.width);
    // This form takes a NUL-terminated source with no length.
    KX3_CopyPad(field.data(), c.width, c.source.c_str());
    EXPECT_EQ(field.field(), c.expected);
    EXPECT_TRUE(field.guardsIntact());
}

// At 40 characters, this is longer than the 32-byte field in the case that uses it.
const std::string k40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";

// A short source is padded with blanks (5 + 27 = 32). A long one is cut at the width, with no
// terminator, as the intact guards show. An empty source gives all blanks, and zero width writes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyPadTerminated,
    ::testing::Values(PadCase{"short", 32, "hello", "hello" + std::string(27, ' ')},
                      PadCase{"longer_than_field", 32, k40, k40.substr(0, 32)},
                      PadCase{"exactly_the_width", 5, "12345", "12345"},
                      PadCase{"empty", 4, "", "    "},
                      PadCase{"zero_width", 0, "abc", ""}),
    [](const ::testing::TestParamInfo<PadCase>& info) { return std::string(info.param.name); });

TEST(CopyPad, NullSourceGivesABlankField) {
    GuardedField a(6), b(6);
    KX3_CopyPad(a.data(), 6, nullptr);
    // A null source gives a blank field both with no length and with a length of 3.
    KX3_CopyPad(b.data(), 6, nullptr, 3);
    EXPECT_EQ(a.field(), "      ");
    EXPECT_EQ(b.field(), "      ");
    EXPECT_TRUE(a.guardsIntact());
    EXPECT_TRUE(b.guardsIntact());
}

struct CountedCase {
    const char* name;
    unsigned width;
    std::string source;  // may hold NUL bytes
    int length;
    std::string expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const CountedCase& c, std::ostream* os) { *os << c.name; }

class CopyPadCounted : public ::testing::TestWithParam<CountedCase> {};

TEST_P(CopyPadCounted, FillsExactlyTheField) {
    const CountedCase& c = GetParam();
    GuardedField field(c.width);
    // data() is used instead of c_str() so that embedded NUL bytes in the source reach the copy.
    KX3_CopyPad(field.data(), c.width, c.source.data(), c.length);
    EXPECT_EQ(field.field(), c.expected);
    EXPECT_TRUE(field.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyPadCounted,
    ::testing::Values(
        // A counted, blank-padded filter value shorter than the column.
        CountedCase{"shorter", 8, "abc  ", 5, "abc     "},
        // Only the counted bytes are taken, even when more follow.
        CountedCase{"counted_part_only", 6, "abcdef", 3, "abc   "},
        CountedCase{"cut_at_width", 4, "abcdef", 6, "abcd"},
        CountedCase{"length_equals_width", 3, "xyz", 3, "xyz"},
        // A terminator inside the counted bytes zeroes the rest of them.
        CountedCase{"terminator_inside", 8, std::string("ab\0cd", 5), 5, std::string("ab\0\0\0   ", 8)},
        CountedCase{"zero_length", 3, "abc", 0, "   "},
        // A negative length compares as a huge unsigned one: cut at width.
        CountedCase{"negative_length", 4, "abcdef", -1, "abcd"}),
    [](const ::testing::TestParamInfo<CountedCase>& info) { return std::string(info.param.name); });

struct NoPadCase {
    const char* name;
    std::string source;
    int length;
    std::string expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const NoPadCase& c, std::ostream* os) { *os << c.name; }

class NewCopyNoPad : public ::testing::TestWithParam<NoPadCase> {};

TEST_P(NewCopyNoPad, DropsTrailingBlanksOnly) {
    const NoPadCase& c = GetParam();
    std::string source = c.source;
    // The source is copied into a mutable string first because the function takes a non-const char
    // pointer. The result is released with std::free, so it must come from the malloc family.
    char* copy = KX3_NewCopyNoPad(&source[0], c.length);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy), c.expected);
    std::free(copy);
}

// Only the first length bytes are looked at, and only trailing spaces are dropped. For example,
// "abc def" with length 4 sees "abc " and gives "abc". A zero or negative length gives an empty
// copy, and a tab is kept.
INSTANTIATE_TEST_SUITE_P(Cases, NewCopyNoPad,
                         ::testing::Values(NoPadCase{"three_letters_five_blanks", "abc     ", 8, "abc"},
                                           NoPadCase{"all_blanks", "        ", 8, ""},
                                           NoPadCase{"length_zero", "abc", 0, ""},
                                           NoPadCase{"negative_length", "abc", -4, ""},
                                           NoPadCase{"inner_blanks_kept", " a b  ", 6, " a b"},
                                           NoPadCase{"only_the_first_bytes", "abc def", 4, "abc"},
                                           NoPadCase{"tab_is_not_a_blank", "ab\t ", 4, "ab\t"},
                                           NoPadCase{"unpadded", "wxyz", 4, "wxyz"}),
                         [](const ::testing::TestParamInfo<NoPadCase>& info) { return std::string(info.param.name); });

TEST(NewCopyNoPadNull, NullSourceGivesAnEmptyString) {
    // A null source still returns an allocated empty string, which the caller must free.
    char* copy = KX3_NewCopyNoPad(nullptr, 5);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "");
    std::free(copy);
}

TEST(NewCopyNoPadTrace, DetailTraceNamesTheCopyAndItsLength) {
    TraceCapture trace("kx3util=detail");
    char source[] = "key     ";
    char* copy = KX3_NewCopyNoPad(source, 8);
    ASSERT_NE(copy, nullptr);
    char expected[128];
    // The expected row holds the copy's address, so it can only be built after the call. srcLen is
    // the length after trimming: "key     " (8 bytes) becomes "key", so 3.
    std::snprintf(expected, sizeof expected, "Exit: strWork @%p <key> srcLen=3", static_cast<void*>(copy));
    EXPECT_EQ(trace.Count(expected), 1) << trace.Contents();
    std::free(copy);
}

}  // namespace
