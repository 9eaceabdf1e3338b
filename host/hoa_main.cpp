// The framework's main routine and lifetime: the agent loader, stopping on
// request or signal, and the reset used by tests.
#include <atomic>
#include <iostream>
#include <mutex>
#include <string>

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
