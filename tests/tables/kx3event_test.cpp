// Rows pushed to every open request of a table: each request filters them
// through its own thresholds and is dispatched at once.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "conditions.h"
#include "hoa.h"
#include "hoa_internal.h"
#include "hoa_request.h"
#include "collectors/kx3collectors.h"
#include "tables/kx3binding.h"
#include "tables/kx3tables.h"

namespace {

// This builds a blank-filled record whose APPNAME has no terminator. All numeric columns other
// than PHIT are zeroed, so only APPNAME and PHIT matter to thresholds.
kx3_wrmapp_data_t Row(const char* appname, int32_t phit) {
    kx3_wrmapp_data_t row;
    std::memset(&row, ' ', sizeof row);
    std::memcpy(row.appname, appname, std::strlen(appname));
    row.phit = phit;
    row.avgrt = row.decompt1 = row.decompt2 = row.decompt3 = row.alertt = 0;
    return row;
}

std::vector<std::string> Delivered(RequestDetail& detail) {
    std::vector<char> rows;
    int count = 0, rowLength = 0;
    // This takes the rows dispatched to the request as one contiguous block of row-length records.
    detail.TakeDelivered(&rows, &count, &rowLength);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        kx3_wrmapp_data_t row;
        std::memcpy(&row, rows.data() + static_cast<size_t>(i) * sizeof row, sizeof row);
        std::string name(row.appname, sizeof row.appname);
        // The name is cut at its first blank, which works because Row pads with blanks.
        names.push_back(name.substr(0, name.find(' ')));
    }
    return names;
}

struct RowObjectDeleter {
    void operator()(cthoa* row) const { delete row; }
};

class EventArrived : public ::testing::Test {
protected:
    // Each test starts from a reset framework with the collectors connected and only WRMAPP
    // registered.
    void SetUp() override {
        hoa::ResetForTest();
        kx3_ConnectCollectors();
        kx3_wrmapp_init();
        ASSERT_NE(kx3_wrmapp_static_manager, nullptr);
    }
    void TearDown() override { hoa::ResetForTest(); }
};

TEST_F(EventArrived, BeforeTheTableIsRegisteredReturnsZero) {
    kx3_wrmapp_manager* saved = kx3_wrmapp_static_manager;
    // This simulates the table not yet registered. The manager is restored at the end, because the
    // EXPECT before it does not abort the test.
    kx3_wrmapp_static_manager = nullptr;
    kx3_wrmapp_data_t rows[1] = {Row("alpha", 1)};
    EXPECT_EQ(kx3_wrmapp_manager::EventArrived(rows, 1), 0);
    kx3_wrmapp_static_manager = saved;
}

// The lock must be free afterwards, so the early return with no requests must not leave it held.
TEST_F(EventArrived, WithNoOpenRequestReturnsZeroAndReleasesTheLock) {
    kx3_wrmapp_data_t rows[1] = {Row("alpha", 1)};
    EXPECT_EQ(kx3_wrmapp_manager::EventArrived(rows, 1), 0);
    std::mutex& lock = kx3_wrmapp_static_manager->GetLock()->mutex;
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
}

TEST_F(EventArrived, EachOpenRequestGetsTheRowsThroughItsOwnThresholds) {
    // With PHIT > 10, alpha (5) is filtered out, while beta (20) and gamma (30) are delivered.
    RequestDetail busy(1, "WRMAPP", {IntegerCondition("PHIT", INTF_GT, 10)});
    // APPNAME is compared at its 256-character width, so "beta" matches only the row whose padded
    // name is beta.
    RequestDetail named(2, "WRMAPP", {TextCondition("APPNAME", INTF_EQ, "beta", 256)});
    ContextInfo busyInfo, namedInfo;
    std::unique_ptr<cthoa, RowObjectDeleter> first(kx3_wrmapp_static_manager->CreateCthoa(&busy, &busyInfo));
    std::unique_ptr<cthoa, RowObjectDeleter> second(kx3_wrmapp_static_manager->CreateCthoa(&named, &namedInfo));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    kx3_wrmapp_data_t rows[3] = {Row("alpha", 5), Row("beta", 20), Row("gamma", 30)};
    EXPECT_EQ(kx3_wrmapp_manager::EventArrived(rows, 3), 0);
    EXPECT_EQ(Delivered(busy), (std::vector<std::string>{"beta", "gamma"}));
    EXPECT_EQ(Delivered(named), (std::vector<std::string>{"beta"}));
    // Rows are dispatched during the push itself, so no row object keeps any rows buffered
    // afterwards.
    EXPECT_EQ(first->GetRowCount(), 0);
    EXPECT_EQ(second->GetRowCount(), 0);

    // Rows already dispatched are not sent again with the next push.
    kx3_wrmapp_data_t more[1] = {Row("beta", 40)};
    // beta (40) passes both thresholds, and only this push's row is delivered.
    EXPECT_EQ(kx3_wrmapp_manager::EventArrived(more, 1), 0);
    EXPECT_EQ(Delivered(busy), (std::vector<std::string>{"beta"}));
    EXPECT_EQ(Delivered(named), (std::vector<std::string>{"beta"}));
}

// The orphan has no request, so its dispatch fails. That status is returned, while the served
// request, whose empty threshold list passes every row, still gets both rows.
TEST_F(EventArrived, AFailedDispatchIsReturnedAndTheOthersStillGetTheirRows) {
    RequestDetail open(1, "WRMAPP", {});
    ContextInfo info;
    std::unique_ptr<cthoa, RowObjectDeleter> orphan(kx3_wrmapp_static_manager->CreateCthoa(nullptr, nullptr));
    std::unique_ptr<cthoa, RowObjectDeleter> served(kx3_wrmapp_static_manager->CreateCthoa(&open, &info));
    kx3_wrmapp_data_t rows[2] = {Row("alpha", 5), Row("beta", 20)};
    EXPECT_EQ(kx3_wrmapp_manager::EventArrived(rows, 2), static_cast<int>(HOA_STATUS_NO_REQUESTER));
    EXPECT_EQ(Delivered(open), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(orphan->GetRowCount(), 0);
}

// What each AddData call saw of the push path around it.
struct SeenDuringAddData {
    // This is true when another thread found the manager's lock taken while AddData ran.
    bool lockHeld;
    int pins;
};
// These are globals, because the callback passed to AddDataToEvent is a plain function with no
// room for context.
TableManager* g_pushManager = nullptr;
std::vector<SeenDuringAddData> g_seen;

int RecordAddData(cthoa& row, char*, int) {
    // Another thread tries the manager's lock: it must be held by the push.
    std::mutex& lock = g_pushManager->GetLock()->mutex;
    // The lock is tried from another thread because on this one a try_lock would not show whether
    // the push holds it; get() waits for the answer.
    const bool free = std::async(std::launch::async, [&lock] {
                          if (!lock.try_lock()) return false;
                          lock.unlock();
                          return true;
                      }).get();
    // This records the pin count of the row object being filled, at the moment AddData runs.
    g_seen.push_back({!free, hoa::internal::PinCount(row.GetHandle())});
    return 0;
}

TEST_F(EventArrived, AddDataRunsUnderTheManagersLockWithTheRowObjectPinned) {
    RequestDetail one(1, "WRMAPP", {}), two(2, "WRMAPP", {});
    ContextInfo oneInfo, twoInfo;
    std::unique_ptr<cthoa, RowObjectDeleter> first(kx3_wrmapp_static_manager->CreateCthoa(&one, &oneInfo));
    std::unique_ptr<cthoa, RowObjectDeleter> second(kx3_wrmapp_static_manager->CreateCthoa(&two, &twoInfo));
    g_pushManager = kx3_wrmapp_static_manager;
    g_seen.clear();
    kx3_wrmapp_data_t rows[1] = {Row("alpha", 1)};
    // RecordAddData replaces each row object's AddData, so the callback sees the push path as a
    // real AddData would.
    EXPECT_EQ(kx3binding::AddDataToEvent(*kx3_wrmapp_static_manager, RecordAddData, reinterpret_cast<char*>(rows), 1),
              0);
    ASSERT_EQ(g_seen.size(), 2u) << "one call per open request";
    for (const SeenDuringAddData& seen : g_seen) {
        EXPECT_TRUE(seen.lockHeld);
        EXPECT_EQ(seen.pins, 1);
    }
    // Both released once the push is over.
    EXPECT_EQ(hoa::internal::PinCount(first->GetHandle()), 0);
    EXPECT_EQ(hoa::internal::PinCount(second->GetHandle()), 0);
    std::mutex& lock = kx3_wrmapp_static_manager->GetLock()->mutex;
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
}

}  // namespace
