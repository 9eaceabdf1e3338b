// The framework's worker threads: every call into a row object runs on one
// of them, so per-thread state of the agent lives and ends as it does in
// production.
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Under AddressSanitizer or ThreadSanitizer the allocator is the
// sanitizer's, which has no mmap threshold to set.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define KX3_GLIBC_ALLOCATOR 1
#include <malloc.h>
#endif

#include "bss1.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace {

constexpr int kDefaultWorkers = 4;
constexpr int kMaxWorkers = 64;

struct Job {
    const std::function<void()>* task;
    std::string what;  // for the trace when a stop abandons it
    bool done = false;
    std::condition_variable finished;
};

// What a worker is running, for the trace of a stop that cannot wait.
struct Running {
    std::string what;
    struct timespec since;
    bool busy = false;
};

std::mutex g_lifecycleMutex;  // serialises StartWorkers and StopWorkers
std::mutex g_queueMutex;
// The process may end while the workers wait for work (an exit handler, an
// exit on a worker): the threads and the condition they wait on are never
// destroyed, because destroying a joinable thread aborts and destroying a
// condition with waiters blocks for good.
// The queue too: a job may be handed over from within the exit.
std::condition_variable& g_queueChanged = *new std::condition_variable;
std::deque<Job*>& g_queue = *new std::deque<Job*>;
std::vector<std::thread>& g_threads = *new std::vector<std::thread>;
std::vector<Running>& g_running = *new std::vector<Running>(kMaxWorkers);  // by worker index
bool g_accepting = false;
bool g_ending = false;
std::atomic<int> g_workerCount{0};
std::atomic<bool> g_stopping{false};
thread_local bool t_onWorker = false;

void RunGuarded(const std::function<void()>& task) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "RunOnWorker");
    try {
        task();
    } catch (const std::exception& e) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: task on worker thread failed: %s.\n", e.what());
    } catch (...) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: task on worker thread failed.\n");
    }
}

void WorkerLoop(int index) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "WorkerLoop");
    t_onWorker = true;
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "Worker %d started, thread %lu.\n", index, BSS1_ThreadID());
    std::unique_lock<std::mutex> lock(g_queueMutex);
    for (;;) {
        g_queueChanged.wait(lock, [] { return !g_queue.empty() || g_ending; });
        if (g_queue.empty()) break;  // ending, and nothing left to run
        Job* job = g_queue.front();
        g_queue.pop_front();
        Running& running = g_running[static_cast<size_t>(index)];
        running.what = job->what;
        BSS1_GetTime(&running.since);
        running.busy = true;
        lock.unlock();
        RunGuarded(*job->task);
        lock.lock();
        running.busy = false;
        job->done = true;
        job->finished.notify_one();
    }
    lock.unlock();
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Worker %d ends.\n", index);
}

// KX3_WORKERS: a whole number from 1 to kMaxWorkers; anything else keeps the default.
int ConfiguredWorkers() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "StartWorkers");
    const char* text = BSS1_GetEnv("KX3_WORKERS", nullptr);
    if (!text || !*text) return kDefaultWorkers;
    char* end = nullptr;
    long count = std::strtol(text, &end, 10);
    if (*end != '\0' || count < 1 || count > kMaxWorkers) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: KX3_WORKERS \"%s\" is not a number from 1 to %d; using %d.\n", text,
                        kMaxWorkers, kDefaultWorkers);
        return kDefaultWorkers;
    }
    return static_cast<int>(count);
}

// A sample's rows, their copy for the requester and the answer made of them
// are blocks of up to tens of megabytes, allocated and freed on the workers
// and the HTTP face's threads. glibc raises its mmap threshold after the
// first such block is freed, so later ones come from the threads' arenas,
// which keep them: the resident size grew by the largest answers of each
// thread, round after round. A fixed threshold sends blocks of 1 MiB and
// more straight to the system and back. A threshold set in the environment
// (MALLOC_MMAP_THRESHOLD_, GLIBC_TUNABLES) is left as it is.
void ReturnLargeBlocksToTheSystem(unsigned level, RAS1_EPB& epb) {
#if defined(KX3_GLIBC_ALLOCATOR)
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_MMAP_THRESHOLD_") || (tunables && std::strstr(tunables, "mmap_threshold"))) return;
    constexpr int kLargeBlockBytes = 1024 * 1024;
    if (mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) != 1 && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: the allocator's mmap threshold could not be set to %d bytes.\n",
                    kLargeBlockBytes);
#else
    (void)level;
    (void)epb;
#endif
}

}  // namespace

namespace hoa {

void StartWorkers(int count) {
    static RAS1_EPB epb(internal::kTraceUnit, "StartWorkers");
    unsigned level = RAS1_Sync(epb);
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    if (!g_threads.empty()) {
        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Workers already running.\n");
        return;
    }
    if (count <= 0) count = ConfiguredWorkers();
    if (count > kMaxWorkers) count = kMaxWorkers;
    ReturnLargeBlocksToTheSystem(level, epb);
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_ending = false;
        g_accepting = true;
    }
    // A thread that cannot be made (out of threads or memory) is reported;
    // the workers made before it serve. With none, requests are refused.
    for (int i = 0; i < count; ++i) {
        try {
            g_threads.emplace_back(WorkerLoop, i);
        } catch (const std::exception& e) {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: cannot start worker thread %d of %d: %s.\n", i + 1, count,
                            e.what());
            break;
        }
    }
    count = static_cast<int>(g_threads.size());
    if (count == 0) {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_accepting = false;
        return;
    }
    g_workerCount.store(count);
    g_stopping.store(false);
    internal::AcceptRequests();
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Started %d workers.\n", count);
}

void StopWorkers() {
    static RAS1_EPB epb(internal::kTraceUnit, "StopWorkers");
    unsigned level = RAS1_Sync(epb);
    if (t_onWorker) {
        // A worker cannot join itself; a row object asks with HOA_Shutdown.
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: StopWorkers called on a worker thread.\n");
        return;
    }
    std::lock_guard<std::mutex> lifecycle(g_lifecycleMutex);
    g_stopping.store(true);
    internal::CloseAllRequests();
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_accepting = false;
        g_ending = true;
    }
    g_queueChanged.notify_all();
    for (std::thread& thread : g_threads) thread.join();
    g_threads.clear();
    g_workerCount.store(0);
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Workers stopped.\n");
}

bool OnWorkerThread() { return t_onWorker; }

int WorkerCount() { return g_workerCount.load(); }

namespace internal {

bool RunOnWorker(const std::function<void()>& task, const std::string& what) {
    if (t_onWorker) {
        RunGuarded(task);
        return true;
    }
    Job job;
    job.task = &task;
    job.what = what;
    std::unique_lock<std::mutex> lock(g_queueMutex);
    if (!g_accepting) return false;
    g_queue.push_back(&job);
    g_queueChanged.notify_one();
    job.finished.wait(lock, [&job] { return job.done; });
    return true;
}

bool WorkersRunning() { return g_workerCount.load() > 0; }

std::vector<std::string> BusyWork() {
    std::vector<std::string> busy;
    struct timespec now;
    BSS1_GetTime(&now);
    std::lock_guard<std::mutex> lock(g_queueMutex);
    for (size_t i = 0; i < g_running.size(); ++i) {
        const Running& running = g_running[i];
        if (!running.busy) continue;
        busy.push_back(running.what + " on worker " + std::to_string(i) + ", running for " +
                       std::to_string(static_cast<long long>(now.tv_sec - running.since.tv_sec)) + " s");
    }
    for (const Job* job : g_queue) busy.push_back(job->what + ", waiting for a worker");
    return busy;
}

bool WorkersStopping() { return g_stopping.load(); }

}  // namespace internal
}  // namespace hoa
