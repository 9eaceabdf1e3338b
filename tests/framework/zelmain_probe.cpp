// A minimal agent around zelmain for the tests: a loader that registers two
// tables, and a report on standard error of what was left after zelmain
// returned. Standard output belongs to the console.
#include <pthread.h>

#include <atomic>
#include <cstdio>

#include "hoa.h"
#include "test_table.h"

namespace {

std::atomic<int> g_threadsSampling{0};
std::atomic<int> g_threadsEnded{0};
pthread_key_t g_threadKey;

// Per-thread state released at thread end, as the agent's bridges are.
class ProbeManager : public TestManager {
public:
    using TestManager::TestManager;
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override {
        if (!pthread_getspecific(g_threadKey)) {
            pthread_setspecific(g_threadKey, this);
            ++g_threadsSampling;
        }
        return TestManager::CreateCthoa(detail, info);
    }
};

// A table whose sample asks the framework to stop.
class StopperObject : public TestRowObject {
public:
    using TestRowObject::TestRowObject;
    void TakeSample() override { HOA_Shutdown(1); }
};

class StopperManager : public TestManager {
public:
    StopperManager() : TestManager("STOPPER") {}
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override {
        return new StopperObject(detail, info, this);
    }
};

// Managers live for the process, as the agent's do; volatile keeps the
// stores, so the leak checker sees them reachable at exit.
ProbeManager* volatile g_table;
StopperManager* volatile g_stopper;

int Load() {
    g_table = new ProbeManager("TESTTAB");
    g_table->SetRows({MakeRow("alpha", 1, "A1"), MakeRow("beta", 2, "B2")});
    TableManager::RegisterWithManager(g_table);
    g_stopper = new StopperManager();
    TableManager::RegisterWithManager(g_stopper);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    pthread_key_create(&g_threadKey, [](void*) { ++g_threadsEnded; });
    HOA_RegisterAgentLoader(Load);
    int status = zelmain(argc, argv);
    std::fprintf(stderr, "status=%d threads=%d ended=%d live=%d\n", status, g_threadsSampling.load(),
                 g_threadsEnded.load(), g_table ? g_table->live.load() : -1);
    return status;
}
