// A minimal agent around zelmain for the tests: a loader that registers two
// tables, and a report on standard error of what was left after zelmain
// returned. Standard output belongs to the console.
#include <pthread.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

// A table whose sample never returns, as a Java call that never answers.
// It creates the file named by PROBE_STUCK_MARK once it is stuck; with
// stopFirst it asks the framework to stop before it gets stuck.
class StuckObject : public TestRowObject {
public:
    StuckObject(RequestDetail* detail, ContextInfo* info, TestManager* manager, bool stopFirst)
        : TestRowObject(detail, info, manager), stopFirst_(stopFirst) {}
    void TakeSample() override {
        if (stopFirst_) HOA_Shutdown(1);
        if (const char* mark = std::getenv("PROBE_STUCK_MARK")) std::fclose(std::fopen(mark, "w"));
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }

private:
    bool stopFirst_;
};

class StuckManager : public TestManager {
public:
    StuckManager(const char* table, bool stopFirst) : TestManager(table), stopFirst_(stopFirst) {}
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override {
        return new StuckObject(detail, info, this, stopFirst_);
    }

private:
    bool stopFirst_;
};

// Managers live for the process, as the agent's do; volatile keeps the
// stores, so the leak checker sees them reachable at exit.
ProbeManager* volatile g_table;
StopperManager* volatile g_stopper;
StuckManager* volatile g_stuck;
StuckManager* volatile g_stuckStopper;

// With PROBE_BACKGROUND_STUCK set, a thread of its own samples STUCK, as the
// framework's scheduler would, leaving the console free.
void SampleStuckInTheBackground() {
    std::thread([] {
        std::string error;
        unsigned long id = 0;
        while ((id = hoa::OpenRequest("STUCK", {}, &error)) == 0) usleep(10000);
        hoa::Sample sample;
        hoa::SampleRequest(id, &sample, &error);
    }).detach();
}

int Load() {
    g_table = new ProbeManager("TESTTAB");
    g_table->SetRows({MakeRow("alpha", 1, "A1"), MakeRow("beta", 2, "B2")});
    TableManager::RegisterWithManager(g_table);
    g_stopper = new StopperManager();
    TableManager::RegisterWithManager(g_stopper);
    g_stuck = new StuckManager("STUCK", false);
    TableManager::RegisterWithManager(g_stuck);
    g_stuckStopper = new StuckManager("STUCKSTOP", true);
    TableManager::RegisterWithManager(g_stuckStopper);
    if (std::getenv("PROBE_BACKGROUND_STUCK")) SampleStuckInTheBackground();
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
