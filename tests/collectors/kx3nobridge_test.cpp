// The frame without a bridge, for every collector on it: the sample ends
// without rows, uncounted and without asking Java, and the collector traces
// its own text between its entry and exit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "collectors/kx3data.h"
#include "collectors/kx3family.h"
#include "kx3javatest.h"
#include "tables/kx3catalogue.h"
#include "trace_capture.h"

namespace {

// Each entry of kCases names one of these two texts as the one its collector traces.
constexpr const char* kPlain = "Error: getThreadInstance failed.";
constexpr const char* kKeyed = "Error: failed getting JNI pointer.";

struct NoBridgeCase {
    const char* table;
    const char* text;
};

// Each collector's words for a thread without a bridge.
const NoBridgeCase kCases[] = {
    {"PCYAGTAGTP", kKeyed}, {"PCYAGTILST", kKeyed},  {"PCYAGTOTOT", kKeyed},     {"PCYAGTPROP", kKeyed},
    {"PCYAGTSTAT", kKeyed}, {"PCYAGTITOP", kKeyed},  {"PCYGRPPROP", kKeyed},     {"PCYGRPSTAT", kPlain},
    {"PCYPROP", kKeyed},    {"PCYSTATUS", kPlain},   {"CATTYPE", kKeyed},        {"PCYAGTOTOH", kPlain},
    {"PCYAGTITOH", kPlain}, {"TRANNAME", kKeyed},    {"TRANPROP", kKeyed},       {"WRMAPP", kPlain},
    {"WRMATREND", kPlain},  {"WRMTRAN", kPlain},     {"WRMTTREND", kPlain},      {"WRMWORST", kPlain},
    {"WRMAPPREQ", kPlain},  {"WRMARTREND", kPlain},  {"WRMTRANREQ", kPlain},     {"WRMTRTREND", kPlain},
    {"WRMSERVER", kPlain},  {"WRMSTREND", kPlain},   {"WRMCLIENT", kPlain},      {"WRMCTREND", kPlain},
    {"CATAPP", kPlain},     {"CATATREND", kPlain},   {"CATTRAN", kPlain},        {"CATTTREND", kPlain},
    {"CATSERVER", kPlain},  {"CATSTREND", kPlain},   {"CATCLIENT", kPlain},      {"CATCTREND", kPlain},
};

// The collectors on the frame and the filter columns of their keys.
struct FrameCollector {
    const char* table;
    const kx3data::KeyColumns* keys;  // null: none
};

// Built from the same definition files as the collectors. Family entries have no keys, and data
// entries point at the key columns of their entry.
const std::vector<FrameCollector>& FrameCollectors() {
    static const std::vector<FrameCollector> collectors = {
#define KX3_FAMILY(t, javaClass, ...) {kx3_##t##_table_name, nullptr},
#include "collectors/kx3family.def"
#define KX3_DATA(t, className, step, keyColumns, settings, ...) {kx3_##t##_table_name, &kx3_##t##_entry.keys},
#include "collectors/kx3data.def"
    };
    return collectors;
}

// Linear search by table name. Returns nullptr when no collector on the frame has that table.
const FrameCollector* FindFrameCollector(const std::string& table) {
    for (const FrameCollector& collector : FrameCollectors())
        if (table == collector.table) return &collector;
    return nullptr;
}

class NoBridge : public JavaCollectorTest {};

TEST_F(NoBridge, TheCasesNameEveryCollectorOnTheFrameOnce) {
    // Equal counts, together with every case being found, tie the case list to the frame's
    // collectors.
    EXPECT_EQ(sizeof kCases / sizeof kCases[0], FrameCollectors().size());
    for (const NoBridgeCase& c : kCases) EXPECT_NE(FindFrameCollector(c.table), nullptr) << c.table;
}

TEST_F(NoBridge, EachCollectorSaysSoInItsOwnWordsAndAsksNothing) {
    for (const NoBridgeCase& c : kCases) {
        SCOPED_TRACE(c.table);
        const FrameCollector* collector = FindFrameCollector(c.table);
        const kx3_table_def* def = kx3_FindTableDef(c.table);
        ASSERT_NE(collector, nullptr);
        ASSERT_NE(def, nullptr);
        // Every key given, so that only the bridge is missing.
        std::vector<hoa::Condition> where;
        if (collector->keys != nullptr)
            for (int k = 0; k < collector->keys->count; ++k)
                where.push_back({collector->keys->names[k], INTF_EQ, "K" + std::to_string(k)});

        const std::string unit = def->collectorUnit;
        TraceCapture trace(("error," + unit + "=error+flow").c_str());
        // Restarting the workers makes the sample run on a new thread that holds no bridge.
        hoa::StopWorkers();  // fresh worker threads hold no bridge yet
        hoa::StartWorkers(1);
        // A scenario with a row and call recording, so any call into Java or any row produced
        // would show up.
        Scenario().RecordCalls().Row({"c0", "value"}).Write();
        std::string error;
        const unsigned long id = hoa::OpenRequest(c.table, where, &error);
        ASSERT_NE(id, 0u) << error;
        const int counted = RequestsCounted();
        // Armed so that the next bridge lookup fails. The check after the sample expects it to be
        // used up.
        g_failNextBridge = true;
        hoa::Sample sample;
        ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
        EXPECT_FALSE(g_failNextBridge) << "the bridge was asked for";
        EXPECT_EQ(sample.count, 0);
        // Neither the request count nor the recorded Java calls may change, since the sample stops
        // before Java.
        EXPECT_EQ(RequestsCounted(), counted);
        EXPECT_TRUE(RecordedCalls().empty());
        // The collector's own text must appear, and only it, between Entry and Exit.
        EXPECT_EQ(trace.Texts(unit, "TakeSample"), (std::vector<std::string>{"Entry", c.text, "Exit"}));
        EXPECT_TRUE(hoa::CloseRequest(id, &error)) << error;
    }
}

}  // namespace
