// One bridge per thread: attached once, released and detached at thread end.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bridge_test_support.h"

namespace {

using ThreadTest = BridgeTest;

struct ThreadResult {
    SimpleJNI* first = nullptr;
    SimpleJNI* second = nullptr;
    int javaThreadBefore = -1;
    int javaThreadAfter = -2;
};

// Two requests on one thread, with getThreadInstance before each.
void TwoRequests(ThreadResult* result) {
    result->first = SimpleJNI::getThreadInstance();
    if (result->first->setUpRequest(TestClass("ThreadProbe").c_str()) && result->first->makeRequest())
        result->javaThreadBefore = result->first->getElementInt(0, 0);
    result->first->cleardataList();
    result->second = SimpleJNI::getThreadInstance();
    if (result->second->setUpRequest(TestClass("ThreadProbe").c_str()) && result->second->makeRequest())
        result->javaThreadAfter = result->second->getElementInt(0, 0);
    result->second->cleardataList();
}

// Holds threads until all of them have arrived, so that they are alive at
// the same time.
class Barrier {
public:
    explicit Barrier(int count) : waiting_(count) {}
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--waiting_ == 0) changed_.notify_all();
        changed_.wait(lock, [this] { return waiting_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_;
};

TEST_F(ThreadTest, TwoThreadsHaveTwoBridgesEachAttachedOnce) {
    ThreadResult a, b;
    std::thread first(TwoRequests, &a);
    first.join();
    std::thread second(TwoRequests, &b);
    second.join();

    EXPECT_NE(nullptr, a.first);
    EXPECT_EQ(a.first, a.second);
    EXPECT_EQ(b.first, b.second);
    // Attached once: the same Java thread served both requests of a thread.
    EXPECT_GT(a.javaThreadBefore, 0);
    EXPECT_EQ(a.javaThreadBefore, a.javaThreadAfter);
    EXPECT_EQ(b.javaThreadBefore, b.javaThreadAfter);
    EXPECT_NE(a.javaThreadBefore, b.javaThreadBefore);
    EXPECT_EQ(2, trace.Count("_pThreadEnv set to"));
    EXPECT_EQ(2, trace.CountMessage("Detaching thread from the Java Virtual Machine"));
}

TEST_F(ThreadTest, ThreadsRunRequestsAtTheSameTime) {
    ThreadResult results[4];
    std::thread threads[4];
    // Every thread holds its bridge until all four have one: bridges of
    // threads that never overlapped could share an address, and their Java
    // threads an id, which would prove nothing.
    Barrier started(4), done(4);
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            started.ArriveAndWait();
            TwoRequests(&results[i]);
            done.ArriveAndWait();
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(results[i].javaThreadBefore, 0);
        EXPECT_EQ(results[i].javaThreadBefore, results[i].javaThreadAfter);
        for (int j = 0; j < i; ++j) {
            EXPECT_NE(results[i].first, results[j].first);
            EXPECT_NE(results[i].javaThreadBefore, results[j].javaThreadBefore);
        }
    }
    EXPECT_EQ(4, trace.CountMessage("Detaching thread from the Java Virtual Machine"));
}

TEST_F(ThreadTest, ClearedRequestLeavesNothingForThreadEnd) {
    std::thread worker([] {
        SimpleJNI* bridge = SimpleJNI::getThreadInstance();
        if (bridge->setUpRequest(TestClass("EchoTable").c_str()) && bridge->makeRequest()) bridge->cleardataList();
    });
    worker.join();
    EXPECT_EQ(1, trace.CountMessage("Releasing bridge: _className<> _pClass=(nil) _pObject=(nil)"));
    EXPECT_EQ(1, trace.CountMessage("Detaching thread from the Java Virtual Machine"));
    EXPECT_EQ(0, LiveObjects(SimpleJNI::getThreadInstance(), "EchoTable"));
}

TEST_F(ThreadTest, AbandonedRequestIsReleasedAtThreadEnd) {
    std::thread worker([] {
        SimpleJNI* bridge = SimpleJNI::getThreadInstance();
        bridge->setUpRequest(TestClass("EchoTable").c_str());
    });
    worker.join();
    EXPECT_EQ(1, trace.Count("Releasing bridge: _className<" + TestClass("EchoTable") + ">"));
    EXPECT_EQ(1, trace.CountMessage("Detaching thread from the Java Virtual Machine"));
    EXPECT_EQ(0, LiveObjects(SimpleJNI::getThreadInstance(), "EchoTable"));
}

TEST_F(ThreadTest, MainThreadBridgeUsesTheCreatingThreadWithoutAttaching) {
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    EXPECT_EQ(bridge, SimpleJNI::getThreadInstance());
    EXPECT_EQ(1, RunRequest(bridge, "ThreadProbe"));
    EXPECT_EQ(1, bridge->cleardataList());
}

}  // namespace
