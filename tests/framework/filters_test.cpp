// Request conditions: how they reach the row object and how rows are tested.
#include <climits>
#include <cstring>

#include "conditions.h"
#include "framework_fixture.h"

namespace {

using NameList = std::vector<std::string>;

// GetFilterInfo hands out the conditions in request order. LastFilters returns what the table's
// row object received, and it stores the code that ended the walk in endCode. Each column's type
// picks the filter type (VARCHAR, INTEGER or CHAR), and every condition is joined with AND.
TEST_F(FrameworkTest, ConditionsReachGetFilterInfoPaddedTypedAndEndWith63) {
    std::string error;
    unsigned long id = hoa::OpenRequest(
        "TESTTAB", {{"NAME", INTF_EQ, "abc"}, {"COUNT", INTF_GT, "-7"}, {"CODE", INTF_LE, "X1"}}, &error);
    ASSERT_NE(0u, id) << error;
    int endCode = 0;
    std::vector<SeenFilter> seen = table.LastFilters(&endCode);
    EXPECT_EQ(FLT1_END_OF_FILTERS, endCode);
    ASSERT_EQ(3u, seen.size());

    EXPECT_EQ("NAME", seen[0].column);
    EXPECT_EQ(FLT1_TYPE_VARCHAR, seen[0].dataType);
    EXPECT_EQ(INTF_EQ, seen[0].compareOperator);
    EXPECT_EQ(FLT1_LOGICAL_AND, seen[0].logicalOperator);
    EXPECT_EQ(std::string("abc") + std::string(13, ' '), seen[0].value);  // width 16, no terminator

    EXPECT_EQ("COUNT", seen[1].column);
    EXPECT_EQ(FLT1_TYPE_INTEGER, seen[1].dataType);
    EXPECT_EQ(INTF_GT, seen[1].compareOperator);
    // An integer condition arrives as the four raw bytes of an int32_t rather than as text. memcpy
    // reads them back without assuming any alignment, so "-7" comes back as -7.
    ASSERT_EQ(4u, seen[1].value.size());
    int32_t number = 0;
    std::memcpy(&number, seen[1].value.data(), 4);
    EXPECT_EQ(-7, number);

    EXPECT_EQ("CODE", seen[2].column);
    EXPECT_EQ(FLT1_TYPE_CHAR, seen[2].dataType);
    EXPECT_EQ(INTF_LE, seen[2].compareOperator);
    // CODE is 10 wide, so "X1" is padded with 8 blanks, in the same way as NAME is padded to 16.
    EXPECT_EQ(std::string("X1") + std::string(8, ' '), seen[2].value);
    EXPECT_TRUE(hoa::CloseRequest(id, &error));
}

// Both the table name "testtab" and the column name "name" are accepted in lower case. Passing
// nullptr to LastFilters skips the end code.
TEST_F(FrameworkTest, ColumnNamesAreMatchedInAnyCaseAndHandedOutInUpperCase) {
    std::string error;
    unsigned long id = hoa::OpenRequest("testtab", {{"name", INTF_NE, "x"}}, &error);
    ASSERT_NE(0u, id) << error;
    std::vector<SeenFilter> seen = table.LastFilters(nullptr);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("NAME", seen[0].column);
    EXPECT_TRUE(hoa::CloseRequest(id, &error));
}

// Row objects made directly, to look at one call at a time.
class DirectRowObject : public TestRowObject {
public:
    using TestRowObject::TestRowObject;
    // Records each question as "column op [value]", with the operator as its number, and then
    // defers to the base class. Tests can then check the order of the calls and the exact value
    // text each call received.
    int ColumnIsException(char* row, char* column, _IntfOper op, char* value) override {
        asked.push_back(std::string(column) + " " + std::to_string(op) + " [" + value + "]");
        return TestRowObject::ColumnIsException(row, column, op, value);
    }
    std::vector<std::string> asked;
};

// After GetFilterInfo returns the end code, the next call starts again at the first condition. Two
// passes therefore see COUNT, NAME, end twice.
TEST(GetFilterInfo, StartsAgainAtTheFirstAfterTheEnd) {
    TestManager manager;
    RequestDetail detail(1, "TESTTAB", {IntegerCondition("COUNT", INTF_EQ, 5), TextCondition("NAME", INTF_EQ, "n", 16)});
    DirectRowObject object(&detail, nullptr, &manager);
    FLT1_FILTERINFO* filter = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_EQ(0, object.GetFilterInfo(&filter));
        EXPECT_STREQ("COUNT", filter->columnName);
        ASSERT_EQ(0, object.GetFilterInfo(&filter));
        EXPECT_STREQ("NAME", filter->columnName);
        EXPECT_EQ(FLT1_END_OF_FILTERS, object.GetFilterInfo(&filter));
    }
}

// An empty condition list and a row object built with a null request both end on the first call. A
// null out-pointer is accepted when there is nothing to hand out.
TEST(GetFilterInfo, NoConditionsOrNoRequestEndAtOnce) {
    TestManager manager;
    RequestDetail detail(1, "TESTTAB", {});
    DirectRowObject withRequest(&detail, nullptr, &manager);
    DirectRowObject withoutRequest(nullptr, nullptr, &manager);
    FLT1_FILTERINFO* filter = nullptr;
    EXPECT_EQ(FLT1_END_OF_FILTERS, withRequest.GetFilterInfo(&filter));
    EXPECT_EQ(FLT1_END_OF_FILTERS, withoutRequest.GetFilterInfo(&filter));
    EXPECT_EQ(FLT1_END_OF_FILTERS, withRequest.GetFilterInfo(nullptr));
}

// A row passes only if every condition holds. The asked values are terminated and unpadded
// ("beta", not 16 wide). The row -3 fails COUNT >= -2, and "betas" fails NAME == "beta".
TEST(CheckForException, PassesOnlyWhenEveryConditionHoldsAndAsksWithTerminatedValues) {
    TestManager manager;
    RequestDetail detail(1, "TESTTAB",
                         {TextCondition("NAME", INTF_EQ, "beta", 16), IntegerCondition("COUNT", INTF_GE, -2)});
    DirectRowObject object(&detail, nullptr, &manager);

    TestRow both = MakeRow("beta", 3, "B");
    EXPECT_NE(0, object.CheckForException(reinterpret_cast<char*>(&both)));
    EXPECT_EQ((std::vector<std::string>{"NAME 1 [beta]", "COUNT 6 [-2]"}), object.asked);

    TestRow secondFails = MakeRow("beta", -3, "B");
    EXPECT_EQ(0, object.CheckForException(reinterpret_cast<char*>(&secondFails)));
    TestRow firstFails = MakeRow("betas", 3, "B");
    EXPECT_EQ(0, object.CheckForException(reinterpret_cast<char*>(&firstFails)));
}

// With no conditions every row passes, and ColumnIsException is never called.
TEST(CheckForException, NoConditionsPassEveryRow) {
    TestManager manager;
    RequestDetail detail(1, "TESTTAB", {});
    DirectRowObject object(&detail, nullptr, &manager);
    TestRow row = MakeRow("any", 0, "");
    EXPECT_NE(0, object.CheckForException(reinterpret_cast<char*>(&row)));
    EXPECT_TRUE(object.asked.empty());
}

struct TextCase {
    _IntfOper op;
    std::string field;  // exactly the field's bytes
    const char* value;
    int expected;
};

// The field is compared over the given width of 8, with trailing blanks ignored on both sides. So
// "abc  " equals "abc     ", an all-blank field equals "", and a shorter prefix sorts first ("ab"
// < "abc").
TEST(IsException, TextComparesOverTheWidthIgnoringTrailingBlanks) {
    const TextCase cases[] = {
        {INTF_EQ, "abc     ", "abc", 1},
        {INTF_EQ, "abc     ", "abc  ", 1},
        {INTF_EQ, "abc     ", "ab", 0},
        {INTF_EQ, "        ", "", 1},
        {INTF_NE, "abc     ", "abc", 0},
        {INTF_NE, "abc     ", "abd", 1},
        {INTF_LT, "abc     ", "abd", 1},
        {INTF_LT, "abc     ", "abc", 0},
        {INTF_LT, "ab      ", "abc", 1},
        {INTF_LE, "abc     ", "abc", 1},
        {INTF_LE, "abd     ", "abc", 0},
        {INTF_GT, "abd     ", "abc", 1},
        {INTF_GT, "abc     ", "abc", 0},
        {INTF_GE, "abc     ", "abc", 1},
        {INTF_GE, "abb     ", "abc", 0},
        {INTF_GT, "\xe4       ", "z", 1},  // bytes compare unsigned
        {INTF_EQ, "abcdefgh", "abcdefgh", 1},  // full width, no terminator
        {INTF_LT, "abcdefgh", "abcdefghi", 1},
        {INTF_EQ, " a      ", "a", 0},   // leading blanks count
    };
    TestManager manager;
    DirectRowObject object(nullptr, nullptr, &manager);
    for (const TextCase& c : cases) {
        // The field is followed by bytes that must not be read as part of it.
        std::string memory = c.field + "ZZZZ";
        // IsException takes char*, so the value is copied into a writable string.
        std::string value = c.value;
        EXPECT_EQ(c.expected, object.IsException(c.op, &memory[0], &value[0], 8) != 0)
            << "field [" << c.field << "] op " << c.op << " value [" << c.value << "]";
    }
}

struct IntegerCase {
    _IntfOper op;
    long number;
    const char* value;
    int expected;
};

// The value is parsed as a number, so 2 < 10 holds even though "2" sorts after "10" as text.
// Trailing blanks are allowed ("5  "). Text that does not parse fully ("abc", "", "1x") makes
// every operator false, including NE.
TEST(IsException, IntegersCompareNumerically) {
    const IntegerCase cases[] = {
        {INTF_EQ, 10, "10", 1},   {INTF_EQ, 10, "9", 0},    {INTF_NE, 10, "9", 1},
        {INTF_NE, 10, "10", 0},   {INTF_LT, 9, "10", 1},    {INTF_LT, 10, "10", 0},
        {INTF_LE, 10, "10", 1},   {INTF_LE, 11, "10", 0},   {INTF_GT, 10, "9", 1},
        {INTF_GT, -10, "-9", 0},  {INTF_GE, -9, "-9", 1},   {INTF_GE, -10, "-9", 0},
        {INTF_EQ, INT_MIN, "-2147483648", 1},
        {INTF_LT, 2, "10", 1},    // numeric, not text order
        {INTF_EQ, 5, "5  ", 1},
        {INTF_EQ, 0, "abc", 0},   {INTF_NE, 0, "abc", 0},   {INTF_LT, 0, "", 0},
        {INTF_EQ, 1, "1x", 0},
    };
    TestManager manager;
    DirectRowObject object(nullptr, nullptr, &manager);
    for (const IntegerCase& c : cases) {
        std::string value = c.value;
        EXPECT_EQ(c.expected, object.IsException(c.op, c.number, &value[0]) != 0)
            << c.number << " op " << c.op << " [" << c.value << "]";
    }
}

// The rows are alpha/1/A1, beta/2/B2 and gamma/3/C3. CODE < "C" drops "C3", so only beta is left.
// COUNT > 1 together with NAME == alpha matches no row, because the conditions are ANDed.
TEST_F(FrameworkTest, RequestConditionsFilterTheSampledRows) {
    EXPECT_EQ((NameList{"alpha", "beta", "gamma"}), Names({}));
    EXPECT_EQ((NameList{"beta"}), Names({{"NAME", INTF_EQ, "beta"}}));
    EXPECT_EQ((NameList{"beta", "gamma"}), Names({{"COUNT", INTF_GE, "2"}}));
    EXPECT_EQ((NameList{"beta"}), Names({{"COUNT", INTF_GE, "2"}, {"CODE", INTF_LT, "C"}}));
    EXPECT_EQ((NameList{}), Names({{"COUNT", INTF_GT, "1"}, {"NAME", INTF_EQ, "alpha"}}));
}

// OpenRequest returns 0 and puts the cause in error. 2147483648 is one past the largest int32.
// CODE is 10 wide, so 11 characters is too long. Operator values 0 and 7 are refused.
TEST_F(FrameworkTest, ConditionsThatCannotBeBuiltAreRefusedWithTheirCause) {
    struct Case {
        hoa::Condition condition;
        const char* error;
    };
    const Case cases[] = {
        {{"NOSUCH", INTF_EQ, "1"}, "unknown column NOSUCH in table TESTTAB"},
        {{"COUNT", INTF_EQ, "two"}, "value 'two' of column COUNT is not a 32-bit integer"},
        {{"COUNT", INTF_EQ, "2147483648"}, "value '2147483648' of column COUNT is not a 32-bit integer"},
        {{"CODE", INTF_EQ, "ABCDEFGHIJK"}, "value of column CODE is longer than its width 10"},
        {{"NAME", INTF_EQ, std::string("a\0b", 3)}, "value of column NAME holds a zero byte"},
        {{"NAME", static_cast<_IntfOper>(0), "a"}, "unknown operator for column NAME"},
        {{"NAME", static_cast<_IntfOper>(7), "a"}, "unknown operator for column NAME"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(0u, hoa::OpenRequest("TESTTAB", {c.condition}, &error));
        EXPECT_EQ(c.error, error);
    }
    // The test table's live count is still zero after every refusal.
    EXPECT_EQ(0, table.live.load());
}

}  // namespace
