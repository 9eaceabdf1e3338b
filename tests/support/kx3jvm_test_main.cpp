// Entry of the tests that run the Java virtual machine in-process: the
// virtual machine is started once on the group's test class path, then every
// test runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "jni/kx3sjni.h"
#include "kx3javatest.h"

std::atomic<bool> g_failNextBridge{false};

// The bridge is allocated with nothrow new; a test arms g_failNextBridge to
// see how a collector fares when the thread cannot get one.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (size == sizeof(SimpleJNI) && g_failNextBridge.exchange(false)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    StartTestVirtualMachine();
    return RUN_ALL_TESTS();
}
