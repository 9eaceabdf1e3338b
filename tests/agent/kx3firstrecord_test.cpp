// Whatever unit writes the first trace record of a process, the build is
// named before it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

// The test's own environment is handed to the spawned driver.
extern char** environ;

namespace {

// Each caller runs the driver KX3_FIRST_RECORD_DRIVER in a fresh child process, so the first trace
// record it writes is that process's first. The driver gets the trace file path and the caller
// name. Its first message must start with "build ", and the file must mention the unit name with a
// space on each side.
TEST(FirstTraceRecord, NamesTheBuildWhicheverUnitWritesFirst) {
    struct Case {
        const char* caller;
        const char* unit;
    };
    for (const Case& c : {Case{"bridge", "kx3sjni"}, Case{"cipher", "cry"}}) {
        SCOPED_TRACE(c.caller);
        TempDir dir;
        const std::string trace = dir.Path() + "/trace.log";
        std::vector<std::string> args = {KX3_FIRST_RECORD_DRIVER, trace, c.caller};
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns 0 on success. argv[0] is used directly as the program path, with no
        // PATH search.
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const std::string contents = ReadFile(trace);
        const std::vector<std::string> messages = TraceCapture::MessagesOf(contents);
        // At least two messages are needed: the build record and one written by the unit itself.
        ASSERT_GE(messages.size(), 2u) << contents;
        EXPECT_EQ(messages[0].rfind("build ", 0), 0u) << contents;
        EXPECT_NE(contents.find(std::string(" ") + c.unit + " "), std::string::npos) << contents;
    }
}

}  // namespace
