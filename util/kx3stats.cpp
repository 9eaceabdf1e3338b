// The agent's request statistics.
#include "util/kx3stats.h"

#include "base/kx3build.h"
#include "bss1.h"
#include "ras1.h"

namespace {
constexpr const char* kUnit = "kx3stats";
}

// The start time is taken at construction, and request volume is measured from it.
kx3_agent_statistics::kx3_agent_statistics()
    : requestCount_(0), avgResponseTime_(0.0), totalResponseTime_(0.0), startTime_{} {
    BSS1_GetTime(&startTime_);
}

kx3_agent_statistics::~kx3_agent_statistics() = default;

// Seconds between the two times, negative when to is earlier; from {1, 500000000} to {3,
// 250000000} gives 3.25 - 1.5 = 1.75.
long double kx3_agent_statistics::lapseTime(const struct timespec& from, const struct timespec& to) {
    long double toSeconds = static_cast<long double>(to.tv_sec) + static_cast<long double>(to.tv_nsec) / 1e9L;
    long double fromSeconds = static_cast<long double>(from.tv_sec) + static_cast<long double>(from.tv_nsec) / 1e9L;
    return toSeconds - fromSeconds;
}

void kx3_agent_statistics::AddRequest(const struct timespec& start) {
    struct timespec now;
    BSS1_GetTime(&now);
    AddRequest(start, now);
}

// Count and total change together under the lock, and their copies are traced after it is
// released.
void kx3_agent_statistics::AddRequest(const struct timespec& start, const struct timespec& end) {
    static RAS1_EPB epb(kUnit, "AddRequest", ctbld00);
    unsigned level = RAS1_Sync(epb);
    long double d = lapseTime(start, end);
    int count;
    double total;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The long double duration is narrowed to double before it is added.
        totalResponseTime_ = totalResponseTime_ + static_cast<double>(d);
        count = ++requestCount_;
        total = totalResponseTime_;
    }
    if (level & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "Request Count=%d, Response Time=%10.6f, Total Time=%6.4f", count,
                    static_cast<double>(d), total);
}

int kx3_agent_statistics::GetRequestCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requestCount_;
}

long double kx3_agent_statistics::GetRequestVolume() {
    struct timespec now;
    BSS1_GetTime(&now);
    return GetRequestVolume(now);
}

long double kx3_agent_statistics::GetRequestVolume(const struct timespec& now) {
    static RAS1_EPB epb(kUnit, "GetRequestVolume", ctbld00);
    unsigned level = RAS1_Sync(epb);
    long double elapsed = lapseTime(startTime_, now);
    // GetRequestCount takes the lock itself, so none is held here.
    int count = GetRequestCount();
    if (level & RAS1_LEVEL_ROW)
        RAS1_Printf(epb, __LINE__, "Request Count=%d, Run Time=%6.4f", count, static_cast<double>(elapsed));
    // Below 0.1 microsecond of run time the result is -1 instead of a division by almost zero.
    if (elapsed < 1e-7L) return -1.0L;
    // Requests per hour of run time; 30 requests over 1800 seconds is 30 / 0.5 = 60.
    return count / (elapsed / 60 / 60);
}

long double kx3_agent_statistics::GetAvgResponseTime() {
    std::lock_guard<std::mutex> lock(mutex_);
    // The average is refreshed only once there is a request, so before that it keeps its starting
    // 0.
    if (requestCount_ > 0) avgResponseTime_ = totalResponseTime_ / requestCount_;
    return avgResponseTime_;
}
