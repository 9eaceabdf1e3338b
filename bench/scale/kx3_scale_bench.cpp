// What a WRMAPP sample costs as the history grows, through the agent's
// collector and the real data-access archive:
// - an 8-hour window over 48 hours of history against the same window over
//   a file holding only those 8 hours, at scale 1 and at scale 100 (100 times
//   the demo's WRM transactions at the same record rate): the ratio shows
//   whether the cost follows the window or the file;
// - two samples at once on two long-lived worker threads against two one
//   after the other on one, with where each sample's thread spent its time.
// The history files are generated in a scratch directory and removed at exit.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/kx3settings.h"
#include "collectors/kx3collectors.h"
#include "hoa.h"
#include "hoa_request.h"
#include "jni/kx3sjni.h"
#include "ras1.h"
#include "tables/kx3tables.h"

namespace {

namespace fs = std::filesystem;

constexpr long kMinute = 60'000;
constexpr long kHour = 60 * kMinute;
constexpr int kWindowHours = 8;
constexpr int kHistoryHours = 48;

template <size_t N>
void Set(char (&field)[N], const std::string& value) {
    std::memset(field, 0, N);
    std::strncpy(field, value.c_str(), N - 1);
}

fs::path g_dir;

// The demo's world at a scale: 2 WRM applications with 5 transactions and 2
// CAT applications with 3, each copied scale times; per minute 2 to 8
// instance records per WRM transaction and one aggregate per CAT one.
struct History {
    fs::path instances;
    fs::path aggregates;
    long records = 0;
};

History Generate(int scale, long now, int hours, const std::string& name) {
    History h{g_dir / (name + ".inst"), g_dir / (name + ".aggr"), 0};
    std::FILE* inst = std::fopen(h.instances.c_str(), "w");
    std::FILE* aggr = std::fopen(h.aggregates.c_str(), "w");
    if (!inst || !aggr) {
        std::fprintf(stderr, "cannot write history in %s\n", g_dir.c_str());
        std::exit(1);
    }
    std::mt19937 random(static_cast<unsigned>(scale * 7919 + hours));
    const char* wrm[][2] = {{"Shop", "GET /"}, {"Shop", "GET /search"}, {"Shop", "POST /checkout"},
                            {"Accounts", "POST /login"}, {"Accounts", "GET /profile"}};
    const char* cat[][2] = {{"Teller", "Post deposit"}, {"Teller", "Show balance"}, {"Ledger", "Open journal"}};
    // History is generated 48 hours back in both cases with the same seed per
    // scale; the short file keeps only its last hours, so both hold the same window.
    const long first = now - kHistoryHours * kHour;
    const long keepFrom = now - hours * kHour;
    for (long minute = first; minute < now; minute += kMinute) {
        for (int copy = 1; copy <= scale; ++copy) {
            for (const auto& t : wrm) {
                int n = 2 + static_cast<int>(random() % 7);
                for (int i = 0; i < n; ++i) {
                    long time = minute + static_cast<long>(random() % kMinute);
                    int rt = 100 + static_cast<int>(random() % 900);
                    if (minute < keepFrom) continue;
                    std::fprintf(inst, "%ld\tWRM\t%s-%d\t%s\tweb%d\t10.0.0.%d\t200\t%d\t%d\t%d\t%d\t%d\n", time, t[0],
                                 copy, t[1], copy % 4, copy % 250, rt, rt / 2, rt / 4, rt - rt / 2 - rt / 4,
                                 rt > 800 ? 1 : 0);
                    ++h.records;
                }
            }
            for (const auto& t : cat) {
                int count = 5 + static_cast<int>(random() % 20);
                if (minute < keepFrom) continue;
                std::fprintf(aggr, "%ld\t60\tCAT\t%s-%d\t%s\tcore\tdesk\t200\t%d\t%d\t%d\t%d\t%d\t0\n", minute, t[0],
                             copy, t[1], count, count * 900, count * 500, count * 200, count * 200);
                ++h.records;
            }
        }
    }
    std::fclose(inst);
    std::fclose(aggr);
    return h;
}

// A WRMAPP request as the framework holds it, without conditions.
struct WrmappRequest {
    WrmappRequest() : detail(1, "WRMAPP", {}) { row.reset(kx3_wrmapp_static_manager->CreateCthoa(&detail, &info)); }
    int Sample() {
        row->SetRowCount(0);
        row->TakeSample();
        return row->GetRowCount();
    }
    RequestDetail detail;
    ContextInfo info;
    std::unique_ptr<cthoa> row;
};

void UseHistory(const History& h) {
    Set(KX3_InstanceHistDataFile, h.instances.string());
    Set(KX3_AggregateHistDataFile, h.aggregates.string());
}

std::map<std::string, History> g_worlds;
std::map<std::string, int> g_rows;  // rows a sample of each world gives

void BM_WrmappSample(benchmark::State& state, const std::string& world) {
    UseHistory(g_worlds.at(world));
    WrmappRequest request;
    for (auto _ : state) {
        int rows = request.Sample();
        if (rows != g_rows.at(world)) {
            state.SkipWithError("the sample did not give the rows of the window");
            break;
        }
    }
}

// CPU seconds of the whole process (every thread, the virtual machine's own included).
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Process CPU seconds per sample, by mode (1: one after the other, 2: at once).
std::map<int, double> g_cpuPerSample;

// CPU seconds the hypervisor gave to others while this machine's CPUs had
// work (the "steal" of /proc/stat, both CPUs together); a thread counts them
// as its own time on a CPU.
double StolenSeconds() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long user, nice, system, idle, iowait, irq, softirq, steal;
    if (!(stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || cpu != "cpu")
        return 0;
    return static_cast<double>(steal) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Stolen seconds per sample, by mode.
std::map<int, double> g_stolenPerSample;

// Where a sample's thread spent its time, from the scheduler's own account
// (/proc/thread-self/schedstat): on a CPU, runnable but waiting for one
// (other threads of this or any process had the cores), and the rest of its
// wall time blocked (a lock, the virtual machine stopping it for a garbage
// collection, input and output). Something in the process that serialises
// two samples shows as blocked time; a busy machine as waiting time.
struct ThreadTimes {
    double wall = 0, onCpu = 0, waiting = 0;
    double Blocked() const { return wall - onCpu - waiting; }
    ThreadTimes& operator+=(const ThreadTimes& other) {
        wall += other.wall;
        onCpu += other.onCpu;
        waiting += other.waiting;
        return *this;
    }
};

ThreadTimes ThreadTimesNow() {
    ThreadTimes times;
    std::ifstream stat("/proc/thread-self/schedstat");
    long long onCpuNs = 0, waitingNs = 0;
    if (stat >> onCpuNs >> waitingNs) {
        times.onCpu = onCpuNs / 1e9;
        times.waiting = waitingNs / 1e9;
    }
    times.wall = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return times;
}

ThreadTimes Since(const ThreadTimes& start) {
    ThreadTimes end = ThreadTimesNow();
    end.wall -= start.wall;
    end.onCpu -= start.onCpu;
    end.waiting -= start.waiting;
    return end;
}

// The samples' thread times summed by mode, and how many samples they cover.
std::mutex g_threadTimesMutex;
std::map<int, ThreadTimes> g_threadTimes;
std::map<int, long> g_timedSamples;

// Two samples per iteration, one after the other or on two threads at once.
// A thread that lives for the whole run, as the framework's workers do, and
// runs one job at a time: samples on it reuse its bridge and its attachment
// to the virtual machine instead of paying for them in the measured time.
class Worker {
public:
    Worker() : thread_([this] { Loop(); }) {}
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Start(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            job_ = std::move(job);
        }
        changed_.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !job_; });
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return ending_ || job_; });
            if (!job_) return;
            lock.unlock();
            job_();
            lock.lock();
            job_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<void()> job_;
    bool ending_ = false;
    std::thread thread_;  // last: starts once the members it uses are made
};

Worker* g_workers[2] = {nullptr, nullptr};

// Two samples per iteration on the two workers: one after the other on the
// first, or one on each at once.
void BM_TwoSamples(benchmark::State& state) {
    UseHistory(g_worlds.at("long100"));
    const int mode = static_cast<int>(state.range(0));
    const double cpuBefore = ProcessCpuSeconds();
    const double stolenBefore = StolenSeconds();
    for (auto _ : state) {
        int rows[2] = {0, 0};
        auto sample = [&rows, mode](int i) {
            const ThreadTimes start = ThreadTimesNow();
            WrmappRequest request;
            rows[i] = request.Sample();
            const ThreadTimes spent = Since(start);
            std::lock_guard<std::mutex> lock(g_threadTimesMutex);
            g_threadTimes[mode] += spent;
            ++g_timedSamples[mode];
        };
        if (mode == 2) {
            g_workers[0]->Start([&] { sample(0); });
            g_workers[1]->Start([&] { sample(1); });
            g_workers[0]->Wait();
            g_workers[1]->Wait();
        } else {
            g_workers[0]->Start([&] {
                sample(0);
                sample(1);
            });
            g_workers[0]->Wait();
        }
        if (rows[0] != g_rows.at("long100") || rows[1] != rows[0]) {
            state.SkipWithError("a sample did not give the rows of the window");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2);
    if (state.iterations() > 0) {
        g_cpuPerSample[mode] = (ProcessCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations() * 2);
        g_stolenPerSample[mode] = (StolenSeconds() - stolenBefore) / static_cast<double>(state.iterations() * 2);
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.aggregate_name != "median") continue;
            real_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Real(const std::string& prefix) const {
        for (const auto& [name, time] : real_)
            if (name.rfind(prefix, 0) == 0) return time;
        return 0;
    }

private:
    std::map<std::string, double> real_;
};

void StartVirtualMachine() {
    setenv("KX3_LIBJVM", KX3_BENCH_LIBJVM, 0);
    Set(KX3_JavaHome, KX3_BENCH_JAVA_HOME);
    Set(KX3_CLASSPATH, KX3_BENCH_CLASSPATH);
    Set(KX3_JDBCPath, "");
    Set(KX3_MsgFileName, (g_dir / "kx3msg.log").string());
    Set(KX3_OSTR_URL, "");
    Set(KX3_DatabaseType, "sqlite");
    KX3_HoursDisplay = kWindowHours;
    KX3_SummarizationInterval = 15;
    HOA_SetHostname("benchhost");
    HOA_SetNodeType("X3");
    SimpleJNI::loadVM();
}

double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

// The machine's one-minute load average, for reading the throughput ratio.
std::string LoadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? std::to_string(load[0]) : std::string("unknown");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ras1::Configure("error");
    char pattern[] = "/tmp/kx3-scale-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_dir = pattern;
    std::atexit([] { fs::remove_all(g_dir); });

    const long now = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    for (int scale : {1, 100}) {
        const std::string s = std::to_string(scale);
        g_worlds["long" + s] = Generate(scale, now, kHistoryHours, "long" + s);
        g_worlds["short" + s] = Generate(scale, now, kWindowHours, "short" + s);
        std::printf("scale %d: %ld records over %d hours (%.0f MB), %ld over %d hours (%.0f MB)\n", scale,
                    g_worlds["long" + s].records, kHistoryHours,
                    (fs::file_size(g_worlds["long" + s].instances) + fs::file_size(g_worlds["long" + s].aggregates)) / 1e6,
                    g_worlds["short" + s].records, kWindowHours,
                    (fs::file_size(g_worlds["short" + s].instances) + fs::file_size(g_worlds["short" + s].aggregates)) /
                        1e6);
    }
    StartVirtualMachine();
    kx3_ConnectCollectors();
    kx3_wrmapp_init();
    {
        WrmappRequest warm;
        for (const auto& [name, history] : g_worlds) {
            UseHistory(history);
            for (int i = 0; i < 3; ++i) g_rows[name] = warm.Sample();
        }
    }
    for (const char* world : {"long1", "short1", "long100", "short100"}) {
        benchmark::RegisterBenchmark((std::string("BM_WrmappSample/") + world).c_str(), BM_WrmappSample,
                                     std::string(world))
            ->Unit(benchmark::kMillisecond)
            ->Iterations(world[std::strlen(world) - 1] == '1' && std::strlen(world) <= 6 ? 20 : 3)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    benchmark::RegisterBenchmark("BM_TwoSamples", BM_TwoSamples)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);

    RatioReporter reporter;
    {
        Worker first, second;
        g_workers[0] = &first;
        g_workers[1] = &second;
        // Each worker's first sample attaches it to the virtual machine.
        first.Start([] { WrmappRequest().Sample(); });
        second.Start([] { WrmappRequest().Sample(); });
        first.Wait();
        second.Wait();
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_workers[0] = g_workers[1] = nullptr;
    }
    const double long1 = reporter.Real("BM_WrmappSample/long1/"), short1 = reporter.Real("BM_WrmappSample/short1/");
    const double long100 = reporter.Real("BM_WrmappSample/long100/"),
                 short100 = reporter.Real("BM_WrmappSample/short100/");
    std::printf("\nWRMAPP sample, %d-hour window: scale 1 %.1f ms over %d hours, %.1f ms over %d hours; "
                "scale 100 %.1f ms and %.1f ms (%d rows)\n",
                kWindowHours, long1, kHistoryHours, short1, kWindowHours, long100, short100, g_rows["long100"]);
    std::printf("window cost ratio at scale 1: %.3f\n", Ratio(long1, short1));
    std::printf("window cost ratio at scale 100: %.3f\n", Ratio(long100, short100));
    const double serial = reporter.Real("BM_TwoSamples/1/"), together = reporter.Real("BM_TwoSamples/2/");
    std::printf("two samples at scale 100: %.1f ms one after the other, %.1f ms on two threads\n", serial, together);
    std::printf("two-worker throughput ratio: %.3f\n", Ratio(serial, together));
    // Equal CPU per sample in both modes means nothing in the process makes
    // concurrent samples work harder; the ratio is then bound by free cores.
    std::printf("process CPU per sample: %.0f ms one after the other, %.0f ms two at once; load average %s\n",
                g_cpuPerSample[1] * 1e3, g_cpuPerSample[2] * 1e3, LoadAverage().c_str());
    ThreadTimes perSample[3];
    for (int mode : {1, 2}) {
        const long n = g_timedSamples[mode];
        if (n == 0) continue;
        const ThreadTimes& t = g_threadTimes[mode];
        perSample[mode] = {t.wall / n, t.onCpu / n, t.waiting / n};
        std::printf("a sample's thread, %s: %.0f ms, of which %.0f ms on a CPU, %.0f ms waiting for a CPU, "
                    "%.0f ms blocked; the hypervisor took %.0f ms of the machine's CPUs a sample\n",
                    mode == 1 ? "one after the other" : "two at once", perSample[mode].wall * 1e3,
                    perSample[mode].onCpu * 1e3, perSample[mode].waiting * 1e3, perSample[mode].Blocked() * 1e3,
                    g_stolenPerSample[mode] * 1e3);
    }
    // With the waiting taken out: what the two modes would give if no other
    // thread of the machine wanted its two cores (an estimate, for reading
    // the measured ratio; two samples at once still need both cores).
    const double serialAlone = perSample[1].onCpu + perSample[1].Blocked();
    const double togetherAlone = perSample[2].onCpu + perSample[2].Blocked();
    std::printf("two-worker throughput ratio without waiting for a CPU (estimate): %.3f\n",
                Ratio(2 * serialAlone, togetherAlone));
    return 0;
}
