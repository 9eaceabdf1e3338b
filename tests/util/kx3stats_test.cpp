// The agent's request statistics.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "trace_capture.h"
#include "util/kx3stats.h"

namespace {

// Adds seconds to a timespec by summing everything in long double, then splitting it back into
// whole seconds and nanoseconds rounded to the nearest unit. For example, kBase plus 0.5 is
// 1700000000.75, which gives tv_sec 1700000000 and tv_nsec 750000000.
struct timespec At(const struct timespec& base, long double seconds) {
    long double total = static_cast<long double>(base.tv_sec) + base.tv_nsec / 1e9L + seconds;
    struct timespec t;
    t.tv_sec = static_cast<time_t>(total);
    t.tv_nsec = static_cast<long>((total - static_cast<long double>(t.tv_sec)) * 1e9L + 0.5L);
    // Rounding can lift the nanoseconds to exactly one billion. That billion is carried into
    // tv_sec so that tv_nsec stays below one second.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

const struct timespec kBase = {1700000000, 250000000};

TEST(Statistics, BeforeAnyRequest) {
    kx3_agent_statistics stats;
    EXPECT_EQ(stats.GetRequestCount(), 0);
    EXPECT_EQ(stats.GetAvgResponseTime(), 0.0L);
    // Asked at the very moment of construction: too soon for a rate.
    EXPECT_EQ(stats.GetRequestVolume(stats.GetStartTime()), -1.0L);
    // Five seconds after start with no requests gives a rate of zero rather than the too-soon
    // value of -1.
    EXPECT_EQ(stats.GetRequestVolume(At(stats.GetStartTime(), 5)), 0.0L);
}

TEST(Statistics, TwoRequestsOfHalfAndOneAndAHalfSeconds) {
    kx3_agent_statistics stats;
    stats.AddRequest(kBase, At(kBase, 0.5L));
    stats.AddRequest(kBase, At(kBase, 1.5L));
    EXPECT_EQ(stats.GetRequestCount(), 2);
    // The average is the total over the count: (0.5 + 1.5) / 2 = 1.0 second.
    EXPECT_NEAR(static_cast<double>(stats.GetAvgResponseTime()), 1.0, 1e-9);
}

TEST(Statistics, ThirtyRequestsOverHalfAnHourAreSixtyPerHour) {
    kx3_agent_statistics stats;
    for (int i = 0; i < 30; ++i) stats.AddRequest(kBase, At(kBase, 0.1L));
    // The volume is per hour of run time: 30 requests in 1800 seconds is 30 / 0.5 hours = 60.
    EXPECT_NEAR(static_cast<double>(stats.GetRequestVolume(At(stats.GetStartTime(), 1800))), 60.0, 1e-6);
}

TEST(Statistics, AverageIsKeptUntilAskedAgain) {
    kx3_agent_statistics stats;
    stats.AddRequest(kBase, At(kBase, 2));
    EXPECT_NEAR(static_cast<double>(stats.GetAvgResponseTime()), 2.0, 1e-9);
    stats.AddRequest(kBase, At(kBase, 4));
    // The average is worked out again on each call, not frozen at the first answer: (2 + 4) / 2 =
    // 3.
    EXPECT_NEAR(static_cast<double>(stats.GetAvgResponseTime()), 3.0, 1e-9);
}

TEST(Statistics, LapseTimeCountsNanoseconds) {
    const struct timespec from = {10, 750000000}, to = {12, 250000000};
    // The nanoseconds borrow across the second: 12.25 - 10.75 = 1.5. Swapping the arguments gives
    // the negative of that.
    EXPECT_EQ(kx3_agent_statistics::lapseTime(from, to), 1.5L);
    EXPECT_EQ(kx3_agent_statistics::lapseTime(to, from), -1.5L);
    EXPECT_EQ(kx3_agent_statistics::lapseTime(from, from), 0.0L);
}

TEST(Statistics, RequestsOfTheRealClockAreCounted) {
    kx3_agent_statistics stats;
    struct timespec start;
    clock_gettime(CLOCK_REALTIME, &start);
    // Only the start is given. The non-negative average required below means the end the class
    // takes for itself must not come before this clock reading.
    stats.AddRequest(start);
    EXPECT_EQ(stats.GetRequestCount(), 1);
    EXPECT_GE(stats.GetAvgResponseTime(), 0.0L);
}

TEST(Statistics, RowTraceOfEachRequest) {
    TraceCapture trace("kx3stats=row");
    kx3_agent_statistics stats;
    stats.AddRequest(kBase, At(kBase, 0.5L));
    // One row per request, giving the running count, the response time and the running total.
    EXPECT_EQ(trace.Count("Request Count=1, Response Time=  0.500000, Total Time=0.5000"), 1) << trace.Contents();
    stats.GetRequestVolume(At(stats.GetStartTime(), 2));
    // Asking for the volume writes a row with the run time, here the 2 seconds between start and
    // the moment asked.
    EXPECT_EQ(trace.Count("Request Count=1, Run Time=2.0000"), 1) << trace.Contents();
}

// Count and total stay exact when request threads add at the same time.
TEST(Statistics, ConcurrentUpdatesKeepCountAndTotalExact) {
    kx3_agent_statistics stats;
    constexpr int kThreads = 8;
    constexpr int kRequests = 5000;
    const struct timespec end = At(kBase, 0.25L);  // exact in binary
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRequests; ++i) {
                stats.AddRequest(kBase, end);
                // Averages are read now and then while other threads are still adding, so that
                // reads also run concurrently with writes.
                if (i % 500 == 0) stats.GetAvgResponseTime();
            }
        });
    for (auto& thread : threads) thread.join();
    // 8 threads times 5000 requests must give exactly 40000.
    EXPECT_EQ(stats.GetRequestCount(), kThreads * kRequests);
    // total / count is exactly 0.25 only when every addition was kept.
    EXPECT_EQ(stats.GetAvgResponseTime(), 0.25L);
}

}  // namespace
