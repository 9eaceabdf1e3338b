// Soak: one long-lived request thread runs 100,000 requests of 10 rows each
// through its bridge, as a framework worker does without ever detaching.
// Local references must not pile up: the virtual machine runs with
// "-Xcheck:jni", which warns into the trace when a thread's live local
// references outgrow its capacity, and every data-access object must become
// unreachable once its request is over. Resident memory stays flat after
// warm-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "bridge_test_support.h"
#include "ras1.h"
#include "temp_dir.h"

namespace {

constexpr int kRequests = 100000;
constexpr int kWarmUp = 20000;
// Allowance for the virtual machine's own growth after warm-up (compiled
// code, metadata). A bridge leak of one class-name copy per request alone
// would be several megabytes.
constexpr long kMaxGrowthBytes = 3L * 1024 * 1024;

long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident * sysconf(_SC_PAGESIZE);
}

struct SoakResult {
    int failedRequests = 0;
    int badCells = 0;
    long residentAfterWarmUp = 0;
    long residentAtEnd = 0;
    int liveTables = -1;
    double seconds = 0;
};

// One request as a collector runs it; every tenth is abandoned without
// cleardataList, as collectors do when they find no rows.
bool OneRequest(SimpleJNI* bridge, int index, int* badCells) {
    if (!bridge->setUpRequest(TestClass("SoakTable").c_str()) || !bridge->makeRequest()) return false;
    int rows = bridge->getNumberRows();
    if (rows != 10) return false;
    char application[32], transaction[64], server[32];
    for (int row = 0; row < rows; ++row) {
        bridge->getElementString(application, sizeof application, row, 0);
        bridge->getElementString(transaction, sizeof transaction, row, 1);
        bridge->getElementString(server, sizeof server, row, 2);
        if (bridge->getElementInt(row, 3) != row || bridge->getElementInt(row, 4) <= 0 ||
            server[0] != 's' || transaction[0] != 't' || application[0] != 'a')
            ++*badCells;
    }
    return index % 10 == 9 || bridge->cleardataList() == 1;
}

void Soak(SoakResult* result) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        if (!OneRequest(bridge, i, &result->badCells)) ++result->failedRequests;
        if (i + 1 == kWarmUp) result->residentAfterWarmUp = ResidentBytes();
    }
    result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result->residentAtEnd = ResidentBytes();
    // The probe's set-up releases the last request; then nothing may reach
    // any of the 100,000 tables.
    if (bridge->setUpRequest(TestClass("LivenessProbe").c_str()) && bridge->setFilters("SoakTable", 0) &&
        bridge->makeRequest() && bridge->getNumberRows() == 1)
        result->liveTables = bridge->getElementInt(0, 0);
    bridge->cleardataList();
}

TEST(BridgeSoak, HundredThousandRequestsLeaveNoReferencesAndNoMemoryBehind) {
    TempDir dir;
    TraceCapture trace("error");
    UseTestSettings(KX3_TEST_CLASSPATH_DIR, dir.File("kx3msg.log"));
    // A fixed, pre-touched Java heap, so that resident memory shows native
    // growth only and not the collector sizing its heap.
    setenv("JAVA_TOOL_OPTIONS", "-Xms64m -Xmx64m -XX:+AlwaysPreTouch", 1);
    std::atexit(SimpleJNI::unloadVM);
    SimpleJNI::loadVM();

    SoakResult result;
    std::thread worker(Soak, &result);
    worker.join();

    std::printf("%d requests of 10 rows in %.1f s (%.1f us per request); resident after warm-up %ld KiB, "
                "at end %ld KiB (growth %ld KiB)\n",
                kRequests, result.seconds, result.seconds * 1e6 / kRequests, result.residentAfterWarmUp / 1024,
                result.residentAtEnd / 1024, (result.residentAtEnd - result.residentAfterWarmUp) / 1024);
    EXPECT_EQ(0, result.failedRequests);
    EXPECT_EQ(0, result.badCells);
    EXPECT_EQ(0, result.liveTables);
    EXPECT_EQ(0, trace.Count("WARNING")) << "first records: " << trace.Contents().substr(0, 2000);
    EXPECT_EQ(0, trace.Count("Error"));
    ASSERT_GT(result.residentAfterWarmUp, 0);
    EXPECT_LE(result.residentAtEnd - result.residentAfterWarmUp, kMaxGrowthBytes);
}

}  // namespace
