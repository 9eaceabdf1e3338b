// Filter keys of a keyed collector, without a Java virtual machine: taking
// them from the request, releasing them, and a sample refused for a missing
// key before the bridge is asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conditions.h"
#include "hoa.h"
#include "hoa_request.h"
#include "jni/kx3sjni.h"
#include "kx3keyedprobe.h"
#include "trace_capture.h"

namespace {

// Builds a KX3KEYPROBE request with the given conditions and a KeyedProbe on it that has no
// context or manager, then takes the keys. detail is declared before row, so it is built first and
// the pointer the row keeps stays valid.
struct Probe {
    explicit Probe(std::vector<RequestCondition> where)
        : detail(1, "KX3KEYPROBE", std::move(where)), row(&detail, nullptr, nullptr) {
        row.TakeSampleConstructor();
    }
    RequestDetail detail;
    KeyedProbe row;
};

// Shows null, empty and trimmed keys differently. nullptr gives "<null>", "" gives "''", and "G1"
// gives "'G1'".
std::string Key(const char* key) { return key == nullptr ? "<null>" : std::string("'") + key + "'"; }

TEST(FilterKeys, AnyConditionOnAKeyColumnSuppliesTheKeyWithoutTrailingBlanks) {
    // Neither the operator nor the column type matters. The NE condition still supplies PCYID, and
    // only trailing blanks are cut: "P7   x  " becomes "P7   x". PROPERTY is not a key column.
    Probe probe({TextCondition("PCYGRPID", INTF_EQ, "G1"), TextCondition("PCYID", INTF_NE, "P7   x  "), IntegerCondition("PROPERTY", INTF_GT, 5)});
    EXPECT_EQ(Key(probe.row.GroupKey()), "'G1'");
    EXPECT_EQ(Key(probe.row.PolicyKey()), "'P7   x'");
}

TEST(FilterKeys, ALaterConditionReplacesAnEarlierOne) {
    // PCYID is given twice, and the later value "second" wins over "first".
    Probe probe({TextCondition("PCYID", INTF_EQ, "first"), TextCondition("PCYGRPID", INTF_EQ, "G"), TextCondition("PCYID", INTF_LT, "second")});
    EXPECT_EQ(Key(probe.row.PolicyKey()), "'second'");
    EXPECT_EQ(Key(probe.row.GroupKey()), "'G'");
}

TEST(FilterKeys, ColumnNamesMatchWholeAndCaseSensitive) {
    // A lowercase name, a longer name that shares the prefix, and a name with a trailing blank all
    // fail to match.
    Probe probe({TextCondition("pcyid", INTF_EQ, "lower"), TextCondition("PCYGRPNAME", INTF_EQ, "name", 250),
                 TextCondition("PCYID ", INTF_EQ, "blank")});
    EXPECT_EQ(Key(probe.row.PolicyKey()), "<null>");
    EXPECT_EQ(Key(probe.row.GroupKey()), "<null>");
}

TEST(FilterKeys, ARequestWithoutConditionsHasNoKeys) {
    Probe probe({});
    EXPECT_EQ(Key(probe.row.PolicyKey()), "<null>");
    EXPECT_EQ(Key(probe.row.GroupKey()), "<null>");
}

TEST(FilterKeys, ConditionsAreTracedAtDetailLevel) {
    // The condition lines need the detail level, and flow adds Entry and Exit.
    TraceCapture trace("error,kx3kpagt=detail+flow");
    Probe probe({TextCondition("PCYID", INTF_NE, "P7", 8), IntegerCondition("PROPERTY", INTF_GT, 5)});
    // A text condition traces its value padded to its length. The integer condition has no value
    // text, only its length of 4.
    EXPECT_EQ(trace.Texts("kx3kpagt", "TakeSampleConstructor"),
              (std::vector<std::string>{
                  "Entry",
                  "columnName <PCYID> dataType 460 compareOperator 2 value <P7      > valueLen 8 logicalOperator 1",
                  "columnName <PROPERTY> dataType 496 compareOperator 5 valueLen 4 logicalOperator 1",
                  "Exit",
              }));
}

TEST(FilterKeys, TheDestructorReleasesTheKeys) {
    TraceCapture trace("error,kx3kpagt=flow");
    Probe probe({TextCondition("PCYGRPID", INTF_EQ, "G1"), TextCondition("PCYID", INTF_EQ, "P1")});
    // Released by hand here, so the destructor later runs the release again on null keys.
    probe.row.TakeSampleDestructor();
    EXPECT_EQ(Key(probe.row.GroupKey()), "<null>");
    EXPECT_EQ(Key(probe.row.PolicyKey()), "<null>");
    EXPECT_EQ(trace.Texts("kx3kpagt", "TakeSampleDestructor"), (std::vector<std::string>{"Entry", "Exit"}));
}

TEST(FilterKeys, AMissingKeyEndsTheSampleBeforeTheBridgeUncounted) {
    TraceCapture trace("error,kx3kpagt=flow+error,kx3sjni=all");
    // Only PCYGRPID is given, so PCYID stays null and the sample is refused.
    Probe probe({TextCondition("PCYGRPID", INTF_EQ, "G1")});
    const int requests = SimpleJNI::global_agent_stats.GetRequestCount();
    probe.row.TakeSample();
    EXPECT_EQ(probe.row.GetRowCount(), 0);
    // An unchanged request count shows that the refusal is not counted.
    EXPECT_EQ(SimpleJNI::global_agent_stats.GetRequestCount(), requests);
    EXPECT_EQ(trace.Texts("kx3kpagt", "TakeSample"),
              (std::vector<std::string>{"Entry", "Error: Missing arguments", "Exit"}));
    EXPECT_TRUE(trace.Records("kx3sjni").empty());
}

TEST(FilterKeys, AnEmptyKeyCountsAsPresent) {
    // Blank values trim to empty keys, and both are still taken.
    Probe probe({TextCondition("PCYGRPID", INTF_EQ, ""), TextCondition("PCYID", INTF_EQ, "   ")});
    EXPECT_EQ(Key(probe.row.GroupKey()), "''");
    EXPECT_EQ(Key(probe.row.PolicyKey()), "''");

    // Calls Present directly. An empty string is present, but a null second key makes the whole
    // check fail even though the first key is held.
    static RAS1_EPB epb("kx3keystest", "Present");
    char empty[] = "";
    char* held = empty;
    char* missing = nullptr;
    const kx3_filter_key present[] = {{"PCYGRPID", &held}};
    const kx3_filter_key absent[] = {{"PCYGRPID", &held}, {"PCYID", &missing}};
    EXPECT_TRUE(kx3keys::Present(present, 1, epb));
    EXPECT_FALSE(kx3keys::Present(absent, 2, epb));
}

// A framework whose filter walk fails: an error status other than the normal
// end, or a success without a condition, ends the walk at once instead of
// reading the previous condition again. The source stops answering with a
// condition after a bounded number of calls, so a walk that does not end
// shows as extra calls rather than a hang.
TEST(FilterKeys, AnyNonZeroStatusOrMissingConditionEndsTheWalk) {
    // statusAfterFirst is what the source returns after its first call. setsPointerAfterFirst says
    // whether it also points at the other condition, G2.
    struct Case {
        const char* name;
        int statusAfterFirst;
        bool setsPointerAfterFirst;
    };
    // Three ways for the second call to fail: a nonzero status alone, a nonzero status that also
    // points at a condition, and a zero status that leaves the pointer unset.
    const Case cases[] = {
        {"framework error status", 5, false},
        {"error status naming a condition", 0x21060007, true},
        {"success without a condition", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char value[] = "G1";
        char column[] = "PCYGRPID";
        FLT1_FILTERINFO first{};
        first.columnName = column;
        first.dataType = FLT1_TYPE_VARCHAR;
        first.valueLength = 2;
        first.value = value;
        FLT1_FILTERINFO other = first;
        char otherValue[] = "G2";
        other.value = otherValue;
        int calls = 0;
        // The first call yields G1 with status 0, and later calls follow the case. After 50 calls
        // the source answers with the end of filters, so a walk that fails to stop shows up as a
        // large call count.
        kx3keys::FilterSource source = [&](FLT1_FILTERINFO** filter) {
            ++calls;
            if (calls == 1) {
                *filter = &first;
                return 0;
            }
            if (calls > 50) return static_cast<int>(FLT1_END_OF_FILTERS);
            if (c.setsPointerAfterFirst) *filter = &other;
            return c.statusAfterFirst;
        };
        char* group = nullptr;
        const kx3_filter_key keys[] = {{"PCYGRPID", &group}};
        static RAS1_EPB epb("kx3keystest", "TakeSampleConstructor");
        kx3keys::TakeFrom(source, keys, 1, epb);
        // Exactly two calls, and G1 rather than G2, mean the failed second call ended the walk
        // without its condition being used.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(Key(group), "'G1'");
        // Frees the key taken in this iteration before the next case.
        kx3keys::Release(keys, 1);
    }
}

}  // namespace
