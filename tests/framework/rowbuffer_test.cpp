// The row buffer of a row object and the hand-over of its rows.
#include <climits>
#include <cstring>

#include <gtest/gtest.h>

#include "hoa.h"
#include "hoa_request.h"
#include "test_table.h"

// Huge allocations in the out-of-memory case must fail with null, as they do
// without the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Adds nothing to TestRowObject. It inherits its constructors, so each object also lands on the
// manager's list and counts as live.
class BufferObject : public TestRowObject {
public:
    using TestRowObject::TestRowObject;
};

// The buffer grows by the increment only when full. Rows 1–3 fit in 3, row 4 grows it to 6, and
// row 7 to 9. All rows stay in order.
TEST(InsertRow, GrowsByTheIncrementAndKeepsTheRows) {
    TestManager manager;
    BufferObject object(nullptr, nullptr, &manager);
    object.SetAllocIncrement(3);
    std::vector<TestRow> rows;
    for (int i = 0; i < 7; ++i) rows.push_back(MakeRow(("row" + std::to_string(i)).c_str(), i, "C"));

    const int expectedAllocated[] = {3, 3, 3, 6, 6, 6, 9};
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(0, object.InsertRow(reinterpret_cast<char*>(&rows[i])));
        EXPECT_EQ(i + 1, object.GetRowCount());
        EXPECT_EQ(expectedAllocated[i], object.GetRowsAllocated()) << "after row " << i;
    }
    EXPECT_EQ(0, std::memcmp(object.GetRows(), rows.data(), 7 * sizeof(TestRow)));

    // After a dispatch the count is reset and the buffer is reused.
    object.SetRowCount(0);
    // With the count reset to 0, capacity stays at 9 and the next row is written at the start of
    // the buffer.
    ASSERT_EQ(0, object.InsertRow(reinterpret_cast<char*>(&rows[6])));
    EXPECT_EQ(9, object.GetRowsAllocated());
    EXPECT_EQ(0, std::memcmp(object.GetRows(), &rows[6], sizeof(TestRow)));
}

// An increment of 0 behaves like 1: two inserts leave capacity 2.
TEST(InsertRow, ANonPositiveIncrementGrowsOneRowAtATime) {
    TestManager manager;
    BufferObject object(nullptr, nullptr, &manager);
    object.SetAllocIncrement(0);
    TestRow row = MakeRow("r", 1, "C");
    ASSERT_EQ(0, object.InsertRow(reinterpret_cast<char*>(&row)));
    ASSERT_EQ(0, object.InsertRow(reinterpret_cast<char*>(&row)));
    EXPECT_EQ(2, object.GetRowsAllocated());
}

TEST(InsertRow, RefusesWithoutRowLengthOrRowOrMemory) {
    TestManager manager;
    TestRow row = MakeRow("r", 1, "C");
    BufferObject noLength(nullptr, nullptr, &manager);
    noLength.SetRowLength(0);
    // A row length of 0 or a null row returns ROW_REFUSED and leaves the count unchanged.
    EXPECT_EQ(static_cast<int>(HOA_STATUS_ROW_REFUSED), noLength.InsertRow(reinterpret_cast<char*>(&row)));
    EXPECT_EQ(0, noLength.GetRowCount());

    BufferObject noRow(nullptr, nullptr, &manager);
    EXPECT_EQ(static_cast<int>(HOA_STATUS_ROW_REFUSED), noRow.InsertRow(nullptr));

    // A row too large for any memory: refused, and the object stays usable.
    BufferObject huge(nullptr, nullptr, &manager);
    // INT_MAX rows of INT_MAX bytes cannot be allocated, so growing fails and the row is refused.
    huge.SetRowLength(INT_MAX);
    huge.SetAllocIncrement(INT_MAX);
    std::vector<char> big(16, 'x');
    EXPECT_EQ(static_cast<int>(HOA_STATUS_ROW_REFUSED), huge.InsertRow(big.data()));
    EXPECT_EQ(0, huge.GetRowCount());
    // With a sane length and increment, the same object accepts a row, so the failed growth left
    // it usable.
    huge.SetRowLength(16);
    huge.SetAllocIncrement(1);
    EXPECT_EQ(0, huge.InsertRow(big.data()));
}

// Dispatch copies the buffered rows into the RequestDetail. TakeDelivered returns count 2, length
// 32 and 64 bytes in insertion order. A second take returns nothing, so taking empties the
// delivery.
TEST(Dispatch, HandsTheBufferedRowsToTheRequester) {
    TestManager manager;
    RequestDetail detail(7, "TESTTAB", {});
    BufferObject object(&detail, nullptr, &manager);
    TestRow a = MakeRow("a", 1, "A"), b = MakeRow("b", 2, "B");
    object.InsertRow(reinterpret_cast<char*>(&a));
    object.InsertRow(reinterpret_cast<char*>(&b));
    EXPECT_EQ(0, object.Dispatch());

    std::vector<char> rows;
    int count = 0, length = 0;
    detail.TakeDelivered(&rows, &count, &length);
    EXPECT_EQ(2, count);
    EXPECT_EQ(static_cast<int>(sizeof(TestRow)), length);
    ASSERT_EQ(2 * sizeof(TestRow), rows.size());
    EXPECT_EQ(0, std::memcmp(rows.data(), &a, sizeof a));
    EXPECT_EQ(0, std::memcmp(rows.data() + sizeof a, &b, sizeof b));

    detail.TakeDelivered(&rows, &count, &length);
    EXPECT_EQ(0, count);
    EXPECT_TRUE(rows.empty());
}

TEST(Dispatch, WithoutRequesterIsAnError) {
    TestManager manager;
    BufferObject object(nullptr, nullptr, &manager);
    EXPECT_EQ(static_cast<int>(HOA_STATUS_NO_REQUESTER), object.Dispatch());
}

// With the count forced to 1000, the dispatch delivers 2 rows. That is the capacity, not the one
// row actually inserted.
TEST(Dispatch, ACountBeyondTheBufferIsCutToTheRowsHeld) {
    TestManager manager;
    RequestDetail detail(8, "TESTTAB", {});
    BufferObject object(&detail, nullptr, &manager);
    object.SetAllocIncrement(2);
    TestRow a = MakeRow("a", 1, "A");
    object.InsertRow(reinterpret_cast<char*>(&a));
    object.SetRowCount(1000);
    EXPECT_EQ(0, object.Dispatch());
    std::vector<char> rows;
    int count = 0, length = 0;
    detail.TakeDelivered(&rows, &count, &length);
    EXPECT_EQ(2, count);  // what the buffer holds, never beyond it
    EXPECT_EQ(2 * sizeof(TestRow), rows.size());
}

// The constructor appends to the manager's list and the destructor removes the object. Iteration
// follows creation order.
TEST(RowObject, IsOnItsManagersListFromCreationToDestruction) {
    TestManager manager;
    auto count = [&manager] {
        BSS1_GetLock(manager.GetLock());
        int n = 0;
        CthoaListIter it(*manager.GetRowObjectList());
        while (it.Next()) ++n;
        BSS1_ReleaseLock(manager.GetLock());
        return n;
    };
    EXPECT_EQ(0, count());
    auto* first = new BufferObject(nullptr, nullptr, &manager);
    auto* second = new BufferObject(nullptr, nullptr, &manager);
    EXPECT_EQ(2, count());
    {
        // No lock is taken here; only this thread touches the list.
        CthoaListIter it(*manager.GetRowObjectList());
        EXPECT_EQ(first, it.Next());
        EXPECT_EQ(second, it.Next());
        EXPECT_EQ(nullptr, it.Next());
    }
    delete first;
    EXPECT_EQ(1, count());
    delete second;
    EXPECT_EQ(0, count());
}

// Ids and handles differ between objects, and a handle is never 0. Without settings, an object
// samples on demand with interval 0.
TEST(RowObject, IdentifiersAreDistinctAndRequestDataComeFromTheRequest) {
    TestManager manager;
    RequestDetail detail(9, "TESTTAB", {});
    BufferObject a(&detail, nullptr, &manager), b(nullptr, nullptr, &manager);
    EXPECT_NE(a.GetId(), b.GetId());
    EXPECT_NE(a.GetHandle(), b.GetHandle());
    EXPECT_NE(0u, a.GetHandle());
    EXPECT_EQ(&manager, a.GetManager());
    EXPECT_EQ(&detail, a.GetRequestDetail());
    EXPECT_EQ(HOA_SAMPLE_ON_DEMAND, a.GetSampleType());
    EXPECT_EQ(0, a.GetInterval());
}

}  // namespace
