// The framework's error paths: worker threads that cannot be created, an
// allocation failure inside the row-object constructor, the limit on open
// requests, and a job handed to the workers while the process exits.
#include <pthread.h>
#include <stdlib.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "failing_new.h"
#include "framework_fixture.h"
#include "hoa_internal.h"

namespace {

#if defined(__GLIBC__)  // default thread attributes are a GNU extension
// Makes every thread created without attributes ask for more stack than the
// address space holds, so that creating it fails as it does when the system
// is out of threads or memory.
class ThreadsCannotStart {
public:
    ThreadsCannotStart() {
        pthread_attr_t attr;
        pthread_getattr_default_np(&attr);
        pthread_attr_getstacksize(&attr, &saved_);
        pthread_attr_setstacksize(&attr, size_t{1} << 50);
        ok_ = pthread_setattr_default_np(&attr) == 0;
        pthread_attr_destroy(&attr);
    }
    ~ThreadsCannotStart() {
        pthread_attr_t attr;
        pthread_getattr_default_np(&attr);
        pthread_attr_setstacksize(&attr, saved_);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    bool ok() const { return ok_; }

private:
    size_t saved_ = 0;
    bool ok_ = false;
};

TEST(Workers, ThreadsThatCannotBeCreatedAreReportedNotThrown) {
    hoa::ResetForTest();
    TestManager table;
    ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&table));
    {
        ThreadsCannotStart noThreads;
        ASSERT_TRUE(noThreads.ok());
        EXPECT_NO_THROW(hoa::StartWorkers(3));
    }
    EXPECT_EQ(0, hoa::WorkerCount());
    std::string error;
    EXPECT_EQ(0u, hoa::OpenRequest("TESTTAB", {}, &error));
    EXPECT_EQ("the agent is not running", error);
    // Once threads can be made again, the workers start.
    hoa::StartWorkers(2);
    EXPECT_EQ(2, hoa::WorkerCount());
    unsigned long id = hoa::OpenRequest("TESTTAB", {}, &error);
    EXPECT_NE(0u, id) << error;
    hoa::ResetForTest();
}
#endif

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// A block of megabytes freed on a worker goes back to the system, and so
// does the next one: by default glibc raises its mmap threshold to the size
// of the first such block freed and takes later ones from the thread's
// arena, which keeps them resident after they are freed.
TEST(Workers, LargeBlocksFreedOnAWorkerLeaveTheProcess) {
    hoa::ResetForTest();
    hoa::StartWorkers(1);
    constexpr size_t kBlock = 8u << 20;  // a sample's rows at scale
    std::vector<size_t> mappedWhileHeld;
    ASSERT_TRUE(hoa::internal::RunOnWorker([&] {
        for (int round = 0; round < 3; ++round) {
            const size_t before = mallinfo2().hblks;
            char* block = static_cast<char*>(std::malloc(kBlock));
            if (!block) return;
            std::memset(block, round + 1, kBlock);
            mappedWhileHeld.push_back(mallinfo2().hblks - before);
            std::free(block);
        }
    }));
    EXPECT_EQ((std::vector<size_t>{1, 1, 1}), mappedWhileHeld);
    hoa::ResetForTest();
}
#endif

TEST(RowObjects, AnAllocationFailureInTheConstructorLeavesTheManagerUnlocked) {
    TestManager table;
    RequestDetail detail(1, "TESTTAB", {});
    bool thrown = false;
    try {
        FailingAllocations failing;
        TestRowObject object(&detail, nullptr, &table);
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    EXPECT_TRUE(thrown);
    ASSERT_TRUE(table.GetLock()->mutex.try_lock()) << "the manager's lock is still held";
    EXPECT_EQ(0u, table.GetRowObjectList()->Count());
    table.GetLock()->mutex.unlock();
}

class RequestLimit : public FrameworkTest {
protected:
    void Restart(const char* limit) {
        if (limit) setenv("KX3_MAX_REQUESTS", limit, 1);
        else unsetenv("KX3_MAX_REQUESTS");
        hoa::StopWorkers();
        hoa::StartWorkers(2);
    }
    void TearDown() override {
        unsetenv("KX3_MAX_REQUESTS");
        FrameworkTest::TearDown();
    }
};

TEST_F(RequestLimit, OpeningPastTheLimitIsRefusedUntilARequestCloses) {
    Restart("3");
    std::string error;
    std::vector<unsigned long> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(hoa::OpenRequest("TESTTAB", {}, &error));
        ASSERT_NE(0u, ids.back()) << error;
    }
    EXPECT_EQ(0u, hoa::OpenRequest("TESTTAB", {}, &error));
    EXPECT_EQ("too many open requests (3, the limit set by KX3_MAX_REQUESTS)", error);
    EXPECT_EQ(3, table.live.load()) << "the refused request made no row object";
    ASSERT_TRUE(hoa::CloseRequest(ids[0], &error)) << error;
    EXPECT_NE(0u, hoa::OpenRequest("TESTTAB", {}, &error)) << error;
}

TEST_F(RequestLimit, BadSettingsKeepTheDefault) {
    for (const char* bad : {"0", "-1", "abc", "12x", "", "100000000000000000000000"}) {
        SCOPED_TRACE(bad);
        Restart(bad);
        EXPECT_EQ(hoa::kDefaultMaxRequests, hoa::MaxOpenRequests());
    }
    Restart(nullptr);
    EXPECT_EQ(hoa::kDefaultMaxRequests, hoa::MaxOpenRequests());
    Restart("7");
    EXPECT_EQ(7, hoa::MaxOpenRequests());
}

// Built before the framework's own objects (this file comes first in the
// program), so it is destroyed after them: when armed, it hands the workers
// a job from within the process's exit, as an exit handler may.
struct JobAtExit {
    bool armed = false;
    ~JobAtExit() {
        if (!armed) return;
        bool ran = false;
        hoa::internal::RunOnWorker([&ran] { ran = true; });
        if (!ran) std::_Exit(9);
    }
} g_jobAtExit;

TEST(WorkersDeathTest, AJobHandedOverDuringExitFindsTheQueueIntact) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            hoa::ResetForTest();
            hoa::StartWorkers(1);
            g_jobAtExit.armed = true;
            std::exit(5);
        },
        ::testing::ExitedWithCode(5), "");
}

}  // namespace
