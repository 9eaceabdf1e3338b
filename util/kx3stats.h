// The agent's request statistics: count and durations of answered requests.
#pragma once

#include <ctime>
#include <mutex>

class kx3_agent_statistics {
public:
    kx3_agent_statistics();
    ~kx3_agent_statistics();

    // Records one finished request that began at start.
    void AddRequest(const struct timespec& start);
    // The same for a request that ended at end.
    void AddRequest(const struct timespec& start, const struct timespec& end);
    int GetRequestCount();
    // Requests per hour since construction, or -1 right after it.
    long double GetRequestVolume();
    // The same, as seen at the time now.
    long double GetRequestVolume(const struct timespec& now);
    const struct timespec& GetStartTime() const { return startTime_; }
    // Mean request duration in seconds (0 before the first request).
    long double GetAvgResponseTime();
    static long double lapseTime(const struct timespec& from, const struct timespec& to);

private:
    int requestCount_;
    double avgResponseTime_;
    double totalResponseTime_;
    struct timespec startTime_;
    std::mutex mutex_;  // keeps count and total consistent across request threads
};
