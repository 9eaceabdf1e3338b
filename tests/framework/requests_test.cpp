// Requests on the worker threads: lifecycle, registration, bad input and
// many requests at once.
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "bss1.h"
#include "framework_fixture.h"

namespace {

// Counts threads that ended after touching per-thread data, the way the
// agent's per-thread bridges are released.
std::atomic<int> g_threadsEnded{0};
// The destructor given to this key runs only for threads whose value for the key is non-null when
// they end.
pthread_key_t g_threadKey;
pthread_once_t g_threadKeyOnce = PTHREAD_ONCE_INIT;

void MakeThreadKey() {
    pthread_key_create(&g_threadKey, [](void*) { ++g_threadsEnded; });
}

// Marks each thread that creates a row object, so the stop test can check that each such thread
// has ended.
class ThreadStateManager : public TestManager {
public:
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override {
        pthread_once(&g_threadKeyOnce, MakeThreadKey);
        // The value is stored once per thread and must be non-null, otherwise the key's destructor
        // would not run for that thread.
        if (!pthread_getspecific(g_threadKey)) pthread_setspecific(g_threadKey, this);
        return TestManager::CreateCthoa(detail, info);
    }
};

// The count is read under the manager's lock so it does not race with worker threads adding or
// removing row objects on the list.
int ListCount(TableManager& manager) {
    BSS1_GetLock(manager.GetLock());
    int count = static_cast<int>(manager.GetRowObjectList()->Count());
    BSS1_ReleaseLock(manager.GetLock());
    return count;
}

// Open, sample and close must all run on workers. The main thread is not a worker, three workers
// are expected, and none of the recorded creating, sampling or destroying threads may be the main
// thread.
TEST_F(FrameworkTest, RowObjectsLiveAndDieOnWorkerThreadsOnly) {
    std::string error;
    EXPECT_FALSE(hoa::OnWorkerThread());
    EXPECT_EQ(3, hoa::WorkerCount());
    unsigned long id = hoa::OpenRequest("TESTTAB", {}, &error);
    ASSERT_NE(0u, id) << error;
    // While the request is open there is one live object and one list entry. Closing must bring
    // both back to zero.
    EXPECT_EQ(1, table.live.load());
    EXPECT_EQ(1, ListCount(table));
    hoa::Sample sample;
    ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
    EXPECT_EQ("TESTTAB", sample.table);
    EXPECT_EQ(3, sample.count);
    EXPECT_EQ(static_cast<int>(sizeof(TestRow)), sample.rowLength);
    ASSERT_TRUE(hoa::CloseRequest(id, &error)) << error;
    EXPECT_EQ(0, table.live.load());
    EXPECT_EQ(0, ListCount(table));

    const std::thread::id main = std::this_thread::get_id();
    // Each pointer to member selects one of the recorded thread sets. Threads returns a copy of
    // that set taken under the manager's mutex.
    for (auto which : {&TestManager::created, &TestManager::sampled, &TestManager::destroyed}) {
        std::set<std::thread::id> threads = table.Threads(which);
        EXPECT_FALSE(threads.empty());
        EXPECT_EQ(0u, threads.count(main));
    }
}

// Three samples in a row must each report 3 rows and 96 bytes (3 × 32). A buffer that kept rows
// from earlier samples would report 6 on the second. With no rows, count is 0 but rowLength stays
// 32.
TEST_F(FrameworkTest, EverySampleStartsWithAnEmptyBuffer) {
    std::string error;
    unsigned long id = hoa::OpenRequest("TESTTAB", {}, &error);
    ASSERT_NE(0u, id);
    for (int i = 0; i < 3; ++i) {
        hoa::Sample sample;
        ASSERT_TRUE(hoa::SampleRequest(id, &sample, &error)) << error;
        EXPECT_EQ(3, sample.count);
        EXPECT_EQ(3 * sizeof(TestRow), sample.rows.size());
    }
    table.SetRows({});
    hoa::Sample empty;
    ASSERT_TRUE(hoa::SampleRequest(id, &empty, &error));
    EXPECT_EQ(0, empty.count);
    EXPECT_EQ(static_cast<int>(sizeof(TestRow)), empty.rowLength);
    EXPECT_TRUE(hoa::CloseRequest(id, &error));
}

// This test runs without the fixture: it resets the framework, registers its own manager, starts 4
// workers and opens 8 requests.
TEST(Workers, StopClosesOpenRequestsAndJoinsTheWorkersBeforeReturning) {
    hoa::ResetForTest();
    ThreadStateManager manager;
    manager.SetRows({MakeRow("a", 1, "A")});
    ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&manager));
    hoa::StartWorkers(4);
    std::string error;
    std::vector<unsigned long> ids;
    for (int i = 0; i < 8; ++i) ids.push_back(hoa::OpenRequest("TESTTAB", {}, &error));
    for (unsigned long id : ids) ASSERT_NE(0u, id) << error;
    EXPECT_EQ(8, manager.live.load());
    // Threads from earlier tests may already have bumped the counter, so only the growth from this
    // point is compared.
    const int before = g_threadsEnded.load();

    // When StopWorkers returns, every open request is closed, its row object destroyed and each
    // worker joined.
    hoa::StopWorkers();
    EXPECT_EQ(0, manager.live.load());
    EXPECT_EQ(0, ListCount(manager));
    EXPECT_EQ(0, hoa::WorkerCount());
    // Every thread that made a row object has ended and released its state.
    EXPECT_EQ(static_cast<int>(manager.Threads(&TestManager::created).size()), g_threadsEnded.load() - before);
    // The stopped state persists, so even an id that was open fails with "the agent is not
    // running" rather than "unknown request". Only ResetForTest clears it.
    EXPECT_TRUE(hoa::Stopping());

    hoa::Sample sample;
    EXPECT_FALSE(hoa::SampleRequest(ids[0], &sample, &error));
    EXPECT_EQ("the agent is not running", error);
    EXPECT_FALSE(hoa::CloseRequest(ids[0], &error));
    EXPECT_EQ(0u, hoa::OpenRequest("TESTTAB", {}, &error));
    EXPECT_EQ("the agent is not running", error);
    hoa::ResetForTest();
}

// A table whose row object ends the process, as a data-access class's
// System.exit does on a worker.
class ExitingManager : public TestManager {
public:
    // Never returns; std::exit(4) runs on whichever thread asks for the row object.
    cthoa* CreateCthoa(RequestDetail*, ContextInfo*) override { std::exit(4); }
};

// The process may end while the workers wait for work (an exit handler, an
// exit on a worker): it ends with the status asked for, not in an abort or a
// hang while the pool is torn down.
TEST(WorkersDeathTest, ExitWhileWorkersWaitEndsWithTheRequestedStatus) {
    // The "threadsafe" style re-runs the test binary for the child, so the child does not start
    // from a fork of a process that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement exits with 3 while three workers sit idle. Only exit status 3 passes; an abort
    // or a hang during teardown fails the test.
    EXPECT_EXIT(
        {
            hoa::ResetForTest();
            hoa::StartWorkers(3);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

// Status 4 from the worker's exit is expected. The main thread's exit(1) calls are fallbacks and
// must not decide the status.
TEST(WorkersDeathTest, ExitOnAWorkerEndsWithTheRequestedStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            hoa::ResetForTest();
            static ExitingManager manager;
            if (TableManager::RegisterWithManager(&manager) != HOA_STATUS_OK) std::exit(1);
            hoa::StartWorkers(3);
            std::string error;
            hoa::OpenRequest("TESTTAB", {}, &error);
            std::exit(1);
        },
        ::testing::ExitedWithCode(4), "");
}

// Errors name the bad id or table. Id 0, which OpenRequest returns on failure, is always unknown.
// A closed id becomes unknown too, even when the sample pointer is null.
TEST_F(FrameworkTest, BadRequestIdsAndTablesGetClearErrors) {
    std::string error;
    hoa::Sample sample;
    EXPECT_FALSE(hoa::SampleRequest(12345, &sample, &error));
    EXPECT_EQ("unknown request 12345", error);
    EXPECT_FALSE(hoa::CloseRequest(0, &error));
    EXPECT_EQ("unknown request 0", error);
    EXPECT_EQ(0u, hoa::OpenRequest("WRMAPX", {}, &error));
    EXPECT_EQ("unknown table WRMAPX", error);

    unsigned long id = hoa::OpenRequest("TESTTAB", {}, &error);
    ASSERT_NE(0u, id);
    EXPECT_TRUE(hoa::CloseRequest(id, &error));
    EXPECT_FALSE(hoa::CloseRequest(id, &error));
    EXPECT_EQ("unknown request " + std::to_string(id), error);
    EXPECT_FALSE(hoa::SampleRequest(id, &sample, &error));
    EXPECT_FALSE(hoa::SampleRequest(id, nullptr, &error));
    EXPECT_EQ(0, table.live.load());
}

// refuse makes CreateCthoa return null. OpenRequest then returns 0 with this message, and
// DescribeTable fails as well, because it also needs a row object.
TEST_F(FrameworkTest, ATableThatMakesNoRowObjectIsReported) {
    table.refuse = true;
    std::string error;
    EXPECT_EQ(0u, hoa::OpenRequest("TESTTAB", {}, &error));
    EXPECT_EQ("table TESTTAB made no row object", error);
    std::vector<ColumnInfo> columns;
    EXPECT_FALSE(hoa::DescribeTable("TESTTAB", &columns, &error));
}

TEST_F(FrameworkTest, DescribeTableReportsEveryColumnFromTheRowObject) {
    std::vector<ColumnInfo> columns;
    std::string error;
    // The table is found under the name with its "KX3." prefix. Columns are reported in
    // GetColumnInfo order, with the offsets and lengths given there.
    ASSERT_TRUE(hoa::DescribeTable("KX3.TESTTAB", &columns, &error)) << error;
    ASSERT_EQ(3u, columns.size());
    EXPECT_STREQ("name", columns[0].name);
    EXPECT_EQ(COLUMN_TYPE_TEXT, columns[0].type);
    EXPECT_STREQ("count", columns[1].name);
    EXPECT_EQ(16, columns[1].offset);
    EXPECT_STREQ("code", columns[2].name);
    EXPECT_EQ(10, columns[2].length);
    EXPECT_EQ(0, table.live.load());  // the describing row object is gone
}

// Registration keeps order: SECOND was registered before FIRST. A second manager with a taken
// name, or the same manager again, gets DUPLICATE_TABLE. Null gets NO_MANAGER, and an empty name
// gets some non-OK status. FindTable ignores case and accepts the "KX3." prefix.
TEST(Registration, KeepsOrderAndRefusesDuplicatesAndNull) {
    hoa::ResetForTest();
    TestManager first("FIRST"), second("SECOND"), again("FIRST"), unnamed("");
    EXPECT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&second));
    EXPECT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&first));
    EXPECT_EQ(HOA_STATUS_DUPLICATE_TABLE, TableManager::RegisterWithManager(&again));
    EXPECT_EQ(HOA_STATUS_DUPLICATE_TABLE, TableManager::RegisterWithManager(&first));
    EXPECT_EQ(HOA_STATUS_NO_MANAGER, TableManager::RegisterWithManager(nullptr));
    EXPECT_NE(HOA_STATUS_OK, TableManager::RegisterWithManager(&unnamed));
    EXPECT_EQ((std::vector<std::string>{"SECOND", "FIRST"}), hoa::TableNames());
    EXPECT_EQ(&first, hoa::FindTable("FIRST"));
    EXPECT_EQ(&first, hoa::FindTable("kx3.first"));
    EXPECT_EQ(nullptr, hoa::FindTable("THIRD"));
    hoa::ResetForTest();
    EXPECT_TRUE(hoa::TableNames().empty());
}

// Leaving the scope destroys the manager, and that alone must remove it from the registry.
TEST(Registration, ADestroyedManagerLeavesTheRegistry) {
    hoa::ResetForTest();
    {
        TestManager temporary("TEMPORARY");
        ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&temporary));
        EXPECT_EQ(1u, hoa::TableNames().size());
    }
    EXPECT_TRUE(hoa::TableNames().empty());
}

TEST_F(FrameworkTest, ClosingWaitsUntilAPinnedHandleIsDropped) {
    std::string error;
    unsigned long id = hoa::OpenRequest("TESTTAB", {}, &error);
    ASSERT_NE(0u, id);
    // Pin the row object as the push path does: under the manager's lock.
    BSS1_GetLock(table.GetLock());
    // The list is read while holding the lock, as in ListCount, so the object cannot be removed
    // between Next and UseHandle.
    CthoaListIter it(*table.GetRowObjectList());
    cthoa* object = it.Next();
    ASSERT_NE(nullptr, object);
    const unsigned long handle = object->GetHandle();
    cthoa::UseHandle(handle);
    BSS1_ReleaseLock(table.GetLock());

    // A null error pointer is accepted by CloseRequest.
    std::thread closer([&] { EXPECT_TRUE(hoa::CloseRequest(id, nullptr)); });
    // Closing takes the object off the list first, then waits for the pin.
    while (ListCount(table) != 0) std::this_thread::yield();
    EXPECT_EQ(1, table.live.load());
    // Dropping the pin lets the waiting close destroy the object, so join returns and live falls
    // to 0.
    RES1_Drop(handle);
    closer.join();
    EXPECT_EQ(0, table.live.load());
}

// Six threads each run 30 rounds. Each round opens a filtered request, samples it and the shared
// request, then closes its own. Any wrong count or failed call is counted and must stay 0.
TEST_F(FrameworkTest, ManyRequestsFromManyThreadsAtOnce) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 30;
    std::string error;
    const unsigned long shared = hoa::OpenRequest("TESTTAB", {}, &error);
    ASSERT_NE(0u, shared);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                std::string why;
                const int least = (t + round) % 4;  // COUNT >= least: 3, 3, 2 or 1 rows
                unsigned long id = hoa::OpenRequest("TESTTAB", {{"COUNT", INTF_GE, std::to_string(least)}}, &why);
                hoa::Sample mine, common;
                // Expected rows min(3, 4 − least): least 0 or 1 gives 3, least 2 gives 2, least 3
                // gives 1.
                if (!id || !hoa::SampleRequest(id, &mine, &why) || mine.count != std::min(3, 4 - least) ||
                    !hoa::SampleRequest(shared, &common, &why) || common.count != 3 || !hoa::CloseRequest(id, &why))
                    ++failures;
            }
        });
    }
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_TRUE(hoa::CloseRequest(shared, &error));
    EXPECT_EQ(0, table.live.load());
    // 6 × 30 = 180 per-round creations, so 182 in total.
    EXPECT_EQ(kThreads * kRounds + 1 + 1, table.createCount.load());  // + the shared request and the description
}

// With no loader registered RunLoader returns non-zero. Otherwise it returns the loader's result,
// here 0, after exactly one call. calls is static so the captureless lambda can use it and still
// convert to a function pointer.
TEST(Loader, RunLoaderCallsTheRegisteredLoader) {
    hoa::ResetForTest();
    static int calls = 0;
    calls = 0;
    HOA_RegisterAgentLoader(nullptr);
    EXPECT_NE(0, hoa::RunLoader());
    HOA_RegisterAgentLoader([] { return ++calls, 0; });
    EXPECT_EQ(0, hoa::RunLoader());
    EXPECT_EQ(1, calls);
    HOA_RegisterAgentLoader(nullptr);
}

}  // namespace
