// kx3svcprobe: a test program, not a product. It is the service host of
// kx3agent.exe (the same sources, linked the same way) with a CtMain that
// runs the real host framework (zelmain, its workers, one registered table)
// without starting Java, so that a whole service cycle can be driven by a
// Service Control Manager on a machine without a Windows Java virtual
// machine. kx3agent.exe itself has no way to skip Java.
//
// A service inherits no environment from whoever created it, so the probe
// reads NAME=VALUE lines from kx3svcprobe.env beside it before anything
// else runs (KX3_TRACE, KX3_TRACE_FILE and the two settings below).
//   KX3_PROBE_STOP_DELAY_MS    holds the stop handler's second stop-pending
//                              report back that long before it reaches the
//                              manager, so that the termination thread
//                              reports stopped first
//   KX3_PROBE_SHUTDOWN_MS      the table's shutdown takes that long, so the
//                              framework is still stopping after the handler
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/kx3build.h"
#include "agent/kx3main.h"
#include "agent/kx3scm.h"
#include "hoa.h"
#include "ras1.h"
#include "test_table.h"

namespace {

std::string ExecutableDirectory() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string text(path, n);
    return text.substr(0, text.find_last_of('\\') + 1);
}

DWORD Milliseconds(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? static_cast<DWORD>(std::strtoul(value, nullptr, 10)) : 0;
}

// The real seam, with the stop handler's second report held back on request.
class DelayingControl : public Kx3WindowsServiceControl {
public:
    BOOL SetStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) override {
        if (status->dwCurrentState == SERVICE_STOP_PENDING && status->dwCheckPoint == 2) {
            DWORD delay = Milliseconds("KX3_PROBE_STOP_DELAY_MS");
            if (delay > 0) Sleep(delay);
        }
        return Kx3WindowsServiceControl::SetStatus(handle, status);
    }
};

DelayingControl g_control;

// Runs before main: the environment file, then the seam.
struct ProbeSetUp {
    ProbeSetUp() {
        std::ifstream file(ExecutableDirectory() + "kx3svcprobe.env");
        for (std::string line; std::getline(file, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            size_t equals = line.find('=');
            if (line.empty() || line[0] == '#' || equals == std::string::npos || equals == 0) continue;
            _putenv_s(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        }
        kx3SetServiceControl(&g_control);
    }
} g_setUp;

class ProbeManager : public TestManager {
public:
    ProbeManager() : TestManager("PROBETAB") {}
    void Shutdown(unsigned long reason) override {
        static RAS1_EPB epb("kx3svcprobe", "Shutdown", ctbld00);
        Sleep(Milliseconds("KX3_PROBE_SHUTDOWN_MS"));
        if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
            RAS1_Printf(epb, __LINE__, "Table PROBETAB shut down, reason %lu.\n", reason);
        TestManager::Shutdown(reason);
    }
};

// Lives for the process, as the agent's managers do.
ProbeManager* g_table = nullptr;

int LoadProbeTable() {
    g_table = new ProbeManager();
    g_table->SetRows({MakeRow("alpha", 1, "A1")});
    TableManager::RegisterWithManager(g_table);
    return 0;
}

}  // namespace

int CtMain(int argc, char** argv) {
    static RAS1_EPB epb("kx3svcprobe", "CtMain", ctbld00);
    unsigned level = RAS1_Sync(epb);
    SetCurrentDirectoryA(ExecutableDirectory().c_str());
    HOA_RegisterAgentLoader(LoadProbeTable);
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Starting the framework without Java.\n");
    int status = zelmain(argc, argv);
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "zelmain returned %d.\n", status);
    return status;
}
