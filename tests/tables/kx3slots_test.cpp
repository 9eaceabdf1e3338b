// The framework calls managers and row objects through their virtual tables,
// so the slot of every virtual operation is part of the interface. Under the
// Itanium C++ ABI (g++ and clang on Linux) a pointer to a virtual member
// function holds 1 + the slot's byte offset in the virtual table, and a
// virtual destructor takes two slots (complete and deleting).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "collectors/kx3collectors.h"
#include "tables/kx3tables.h"

namespace {

template <class Method>
long SlotOf(Method method) {
    static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t), "Itanium member function pointer");
    std::uintptr_t raw[2];
    std::memcpy(raw, &method, sizeof raw);
    EXPECT_EQ(raw[0] & 1u, 1u) << "not a virtual member function";
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

TEST(VirtualSlots, RowObjectsKeepTheFrameworksOrderAndAddDataComesLast) {
    // cthoa: PrintSelf, TakeSample, NumColumns, GetColumnInfo, ExecuteCommand,
    // the destructor (two slots), InsertRow, CheckForException,
    // ColumnIsException, CommandCompleted.
    EXPECT_EQ(SlotOf(&cthoa::PrintSelf), 0);
    EXPECT_EQ(SlotOf(&cthoa::TakeSample), 1);
    EXPECT_EQ(SlotOf(&cthoa::NumColumns), 2);
    EXPECT_EQ(SlotOf(&cthoa::GetColumnInfo), 3);
    EXPECT_EQ(SlotOf(&cthoa::ExecuteCommand), 4);
    EXPECT_EQ(SlotOf(&cthoa::InsertRow), 7);
    EXPECT_EQ(SlotOf(&cthoa::CheckForException), 8);
    EXPECT_EQ(SlotOf(&cthoa::ColumnIsException), 9);
    EXPECT_EQ(SlotOf(&cthoa::CommandCompleted), 10);

    // A table's base overrides in place and adds AddData after all of them;
    // its collector adds nothing.
    EXPECT_EQ(SlotOf(&kx3_wrmapp_base::PrintSelf), 0);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_base::NumColumns), 2);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_base::GetColumnInfo), 3);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_base::ColumnIsException), 9);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_base::AddData), 11);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_agent::TakeSample), 1);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_agent::AddData), 11);
    EXPECT_EQ(SlotOf(&kx3_tranname_base::AddData), 11);
    EXPECT_EQ(SlotOf(&kx3_tranname_agent::TakeSample), 1);
}

TEST(VirtualSlots, ManagersKeepTheFrameworksOrder) {
    // TableManager: the destructor (two slots), Shutdown, CreateCthoa.
    EXPECT_EQ(SlotOf(&TableManager::Shutdown), 2);
    EXPECT_EQ(SlotOf(&TableManager::CreateCthoa), 3);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_manager::Shutdown), 2);
    EXPECT_EQ(SlotOf(&kx3_wrmapp_manager::CreateCthoa), 3);
    EXPECT_EQ(SlotOf(&kx3_tranname_manager::CreateCthoa), 3);
}

}  // namespace
