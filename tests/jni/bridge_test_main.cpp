// Runs the bridge tests in a process whose one virtual machine is created by
// SimpleJNI::loadVM on the main thread, as start-up does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "bridge_test_support.h"
#include "ras1.h"
#include "temp_dir.h"

namespace {

class VirtualMachine : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<TempDir>();
        ras1::SetFile(dir_->File("startup_trace.log").c_str(), 0);
        UseTestSettings(KX3_TEST_CLASSPATH_DIR, dir_->File("kx3msg.log"));
        std::atexit(SimpleJNI::unloadVM);
        SimpleJNI::loadVM();
    }

private:
    std::unique_ptr<TempDir> dir_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new VirtualMachine);
    return RUN_ALL_TESTS();
}
