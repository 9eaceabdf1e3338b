// The framework's main routine and lifetime: the agent loader, stopping on
// request or signal, and the reset used by tests.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "bss1.h"
#include "hoa.h"
#include "hoa_console.h"
#include "hoa_daemon.h"
#include "hoa_http.h"
#include "hoa_internal.h"
#include "hoa_options.h"
#include "platform.h"
#include "platform_reopen.h"
#include "ras1.h"
#include "service_notify.h"

namespace {

std::mutex g_loaderMutex;
HOA_AgentLoader g_loader = nullptr;
std::atomic<bool> g_shutdown{false};
std::atomic<int> g_shutdownReason{0};

// The stop wait: how long a stop may take once it is asked for. A sample
// stuck in a call that never returns (a Java call, a read of a pipe) cannot
// be interrupted, so after this wait the process ends without it.
constexpr int kDefaultStopSeconds = 10;
constexpr long kMaxStopSeconds = 3600;
constexpr int kAbandonedStatus = 1;

// State of the stop watch. Never destroyed: the process may exit (on a
// worker, say) while the watch waits on it.
struct StopWatch {
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false;  // the console has ended: zelmain is stopping
    bool done = false;   // zelmain has stopped in order
};
StopWatch& g_watch = *new StopWatch;

bool StopAsked() {
    return g_watch.begun || g_shutdown.load() || kx3host::platform::StopRequested();
}

// KX3_STOP_SECONDS: a whole number from 1 to kMaxStopSeconds; anything else
// is traced and the default kept.
int ConfiguredStopSeconds(RAS1_EPB& epb) {
    const char* text = BSS1_GetEnv("KX3_STOP_SECONDS", nullptr);
    if (!text || !*text) return kDefaultStopSeconds;
    errno = 0;
    char* end = nullptr;
    long seconds = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || seconds < 1 || seconds > kMaxStopSeconds) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: KX3_STOP_SECONDS \"%s\" is not a number from 1 to %ld; using %d.\n",
                        text, kMaxStopSeconds, kDefaultStopSeconds);
        return kDefaultStopSeconds;
    }
    return static_cast<int>(seconds);
}

// Runs beside zelmain. Once a stop is asked for (signals only set a flag, so
// it looks ten times a second), it gives the orderly stop the stop wait; if
// the stop has not ended by then, it traces what the workers were still
// running and ends the process with status 1.
void WatchStop(int seconds) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "WatchStop");
    std::unique_lock<std::mutex> lock(g_watch.mutex);
    while (!g_watch.done && !StopAsked()) g_watch.changed.wait_for(lock, std::chrono::milliseconds(100));
    if (g_watch.changed.wait_for(lock, std::chrono::seconds(seconds), [] { return g_watch.done; })) return;
    lock.unlock();
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) {
        for (const std::string& what : hoa::internal::BusyWork())
            RAS1_Printf(epb, __LINE__, "Error: stop: abandoned %s.\n", what.c_str());
        RAS1_Printf(epb, __LINE__, "Error: stop: ending the process after %d s, with status %d.\n", seconds,
                    kAbandonedStatus);
    }
    // No exit handlers: they would wait for, or unload code under, the
    // threads that are stuck.
    std::_Exit(kAbandonedStatus);
}

}  // namespace

void HOA_RegisterAgentLoader(HOA_AgentLoader loader) {
    std::lock_guard<std::mutex> lock(g_loaderMutex);
    g_loader = loader;
}

void HOA_Shutdown(int reason) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "HOA_Shutdown");
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Shutdown requested, reason %d.\n", reason);
    g_shutdownReason.store(reason);
    g_shutdown.store(true);
    kx3host::platform::RingWakeup();
    g_watch.changed.notify_all();
}

int zelmain(int argc, char** argv) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "zelmain");
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    const hoa::Options options = hoa::TakeOptionsOrExit(argc, argv);
    kx3host::service::NotifyStatus("Loading tables");
    if (!kx3host::platform::InstallStopHandlers() && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: cannot catch stop signals.\n");
    if (!kx3host::platform::InstallReopenHandler() && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: cannot catch the trace reopen signal.\n");
    int loaded = hoa::RunLoader();
    if (loaded != 0 && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: agent loader returned %d.\n", loaded);
    hoa::StartWorkers(0);
    if (hoa::WorkerCount() == 0) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: no worker thread could be started.\n");
        kx3host::platform::RemoveReopenHandler();
        kx3host::platform::RemoveStopHandlers();
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, 1);
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        g_watch.begun = false;
        g_watch.done = false;
    }
    std::thread watch;
    try {
        watch = std::thread(WatchStop, ConfiguredStopSeconds(epb));
    } catch (const std::exception& e) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: cannot start the stop watch, a stuck sample will hold the stop: %s.\n",
                        e.what());
    }

    hoa::http::Face http;  // serves when KX3_HTTP_LISTEN is set
    // Without a console the HTTP face is the only way in: an agent that
    // cannot serve it stops instead of idling unreachable.
    const bool reachable = !options.noConsole || http.Running();
    bool answered = true;  // false when the console's answers could not be written
    if (reachable) {
        const std::string serving =
            "Serving " + std::to_string(hoa::internal::RegisteredManagers().size()) + " tables";
        kx3host::service::NotifyReady(serving.c_str());
        if (options.noConsole) hoa::RunWithoutConsole();
        else answered = hoa::RunConsoleOnInput(kx3host::platform::kStandardInput, std::cout);
    }

    {
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        g_watch.begun = true;
    }
    g_watch.changed.notify_all();

    // Stop in order: no new HTTP answers, requests closed and workers joined (their per-thread
    // state released) before the managers hear of it and zelmain returns.
    kx3host::service::NotifyStopping("Stopping: closing requests, joining workers");
    http.Stop();
    hoa::StopWorkers();
    unsigned long reason = static_cast<unsigned long>(hoa::internal::StopReason());
    for (TableManager* manager : hoa::internal::RegisteredManagers()) manager->Shutdown(reason);
    kx3host::platform::RemoveReopenHandler();
    kx3host::platform::RemoveStopHandlers();
    std::cout.flush();
    {
        std::lock_guard<std::mutex> lock(g_watch.mutex);
        g_watch.done = true;
    }
    g_watch.changed.notify_all();
    if (watch.joinable()) watch.join();
    if (!reachable) hoa::EndUnreachable(argc, argv);

    const int status = answered ? 0 : HOA_EXIT_OUTPUT_LOST;
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, status);
    return status;
}

namespace hoa {

int RunLoader() {
    static RAS1_EPB epb(internal::kTraceUnit, "RunLoader");
    HOA_AgentLoader loader;
    {
        std::lock_guard<std::mutex> lock(g_loaderMutex);
        loader = g_loader;
    }
    if (!loader) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: no agent loader registered.\n");
        return static_cast<int>(HOA_STATUS_FAILED);
    }
    return loader();
}

bool Stopping() {
    return g_shutdown.load() || kx3host::platform::StopRequested() || internal::WorkersStopping();
}

void ResetForTest() {
    StopWorkers();
    internal::UnregisterAll();
    internal::ForgetAllDescriptions();
    internal::ClearAffinities();
    internal::ClearShutdown();
}

namespace internal {

void ClearShutdown() {
    g_shutdown.store(false);
    g_shutdownReason.store(0);
    kx3host::platform::ClearStopRequest();
}

int StopReason() { return g_shutdownReason.load(); }

}  // namespace internal
}  // namespace hoa
