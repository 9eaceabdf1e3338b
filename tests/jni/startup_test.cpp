// Start-up of the virtual machine in a subprocess: each fatal condition ends
// the process with status 1 after its traces; the others start the agent.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// Outcome of one driver run: its exit status, or -1 when it did not exit normally, its combined
// stdout and stderr, and the messages of its trace records.
struct DriverRun {
    int status = -1;
    std::string output;
    std::vector<std::string> trace;  // record messages

    // Counts whole-message matches, so a record that only contains the text is not counted.
    int Count(const std::string& message) const {
        int n = 0;
        for (const auto& m : trace) n += m == message;
        return n;
    }
    int CountContaining(const std::string& text) const {
        int n = 0;
        for (const auto& m : trace) n += m.find(text) != std::string::npos;
        return n;
    }
};

// Single-quotes text for the shell; each embedded quote becomes '\'' (close, escaped quote,
// reopen), so "it's" turns into 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the driver with the environment changed as given (a null value unsets).
DriverRun RunDriver(const TempDir& dir, const std::vector<std::pair<std::string, const char*>>& env,
              const std::vector<std::string>& args) {
    std::string traceFile = dir.File("trace.log");
    std::string outputFile = dir.File("output.txt");
    // The test cases share one directory; removing the trace file keeps an earlier run's records
    // out of this run's counts.
    std::remove(traceFile.c_str());
    // env takes its -u options before the assignments.
    std::map<std::string, const char*> settings = {{"KX3_JVM_OPTIONS", nullptr},
                                                   {"KX3_LIBJVM", KX3_LIBJVM_PATH},
                                                   {"KX3_TRACE", "error,kx3sjni=all"},
                                                   {"KX3_TRACE_FILE", traceFile.c_str()}};
    for (const auto& [name, value] : env) settings[name] = value;
    std::string unset, assign;
    for (const auto& [name, value] : settings) {
        if (value == nullptr) unset += " -u " + name;
        else assign += " " + name + "=" + Quote(value);
    }
    // For example: env -u KX3_JVM_OPTIONS KX3_LIBJVM='…' KX3_TRACE='error,kx3sjni=all'
    // KX3_TRACE_FILE='…' 'driver' 'classpath' 'msgfile' 'url' >'output.txt' 2>&1.
    std::string command = "env" + unset + assign;
    command += " " + Quote(KX3_STARTUP_DRIVER);
    for (const auto& arg : args) command += " " + Quote(arg);
    // Both streams go to one file, so output holds the driver's "started" line as well as anything
    // the virtual machine prints, such as checked-JNI warnings.
    command += " >" + Quote(outputFile) + " 2>&1";

    DriverRun run;
    int rc = std::system(command.c_str());
    // system returns a wait status; only a normal exit yields the driver's own code, so a crash
    // shows as -1 and never passes for status 0 or 1.
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    run.output = ReadFile(outputFile);
    run.trace = TraceCapture::MessagesOf(ReadFile(traceFile));
    return run;
}

class StartupTest : public ::testing::Test {
protected:
    // Builds the driver's three fixed arguments: the class path directory, a message file in the
    // test's directory and the server URL, followed by any action words.
    std::vector<std::string> Args(const std::string& classPath, const std::vector<std::string>& action = {}) {
        std::vector<std::string> args = {classPath, dir.File("kx3msg.log"), "http://127.0.0.1:1/ostr/services/DAV"};
        args.insert(args.end(), action.begin(), action.end());
        return args;
    }
    TempDir dir;
};

// With KX3_LIBJVM unset, start-up must stop before any library is loaded, yet the exit handler
// must still run.
TEST_F(StartupTest, MissingLibjvmSettingEndsWithStatusOne) {
    DriverRun run = RunDriver(dir, {{"KX3_LIBJVM", nullptr}}, Args(KX3_CLASSPATH_DIR));
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(1, run.Count("Error: KX3_LIBJVM is not set"));
    EXPECT_EQ(1, run.Count("Quarvis BEXA exiting ..."));
    EXPECT_EQ(0, run.Count("DLL's Loaded"));
    // The exit handler ran and found no library to release.
    EXPECT_EQ(1, run.Count("Unloading Java Virtual Machine..."));
}

// One unusable library setting: the exact records expected once each, plus an optional text that
// exactly one record must contain.
struct BadLibrary {
    const char* name;
    std::string path;
    std::vector<std::string> messages;  // exact records
    const char* containing;             // a record containing this, or null
};

TEST_F(StartupTest, LibraryThatIsNoVirtualMachineEndsWithStatusOne) {
    // A text file under the library's usual name, which loads as a file but not as a shared
    // object.
    std::string text = dir.Write("libjvm.so", "this is no library\n");
    const std::vector<BadLibrary> cases = {
        {"library without JNI_CreateJavaVM", KX3_NOT_A_JVM, {"Error: JNI_CreateJavaVM failed", "Exiting ..."}, nullptr},
        {"file that is no library", text, {"Quarvis Agent exiting ..."}, "Error: Failed to load JVM library. "},
        {"missing file", dir.File("missing/libjvm.so"), {"Quarvis Agent exiting ..."}, "cannot open shared object file"},
    };
    // Each case must stop before JNI_CreateJavaVM is called and before "started" is printed.
    for (const BadLibrary& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun run = RunDriver(dir, {{"KX3_LIBJVM", c.path.c_str()}}, Args(KX3_CLASSPATH_DIR));
        EXPECT_EQ(1, run.status) << run.output;
        for (const auto& message : c.messages) EXPECT_EQ(1, run.Count(message)) << message;
        if (c.containing != nullptr) {
            EXPECT_EQ(1, run.CountContaining(c.containing));
        }
        EXPECT_EQ(0, run.CountContaining("Calling JNI_CreateJavaVM"));
        EXPECT_EQ(std::string::npos, run.output.find("started"));
    }
}

// "-Xmx1z" is an invalid heap size, so creation itself fails after the options were passed. Each
// option is then traced twice: once before the call and once in the error listing.
TEST_F(StartupTest, FailingCreateJavaVMEndsWithStatusOneAndListsTheOptions) {
    DriverRun run = RunDriver(dir, {{"KX3_JVM_OPTIONS", "-Xmx1z"}}, Args(KX3_CLASSPATH_DIR));
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(1, run.CountContaining("Error: Calling CreateJavaVM failed. rc=-"));
    EXPECT_EQ(1, run.Count("JVM options"));
    EXPECT_EQ(2, run.Count("JVM option[2] -Xcheck:jni"));  // once before the call, once in the error list
    EXPECT_EQ(2, run.Count("JVM option[3] -Xmx1z"));
    EXPECT_EQ(1, run.Count("Exiting ..."));
    EXPECT_EQ(std::string::npos, run.output.find("started"));
}

// The whole setting becomes the single option[3] and is not split at blanks, so the property
// kx3.first reads "1 -Dkx3.second=2". Options 1 and 2 are the vfprintf hook and -Xcheck:jni.
TEST_F(StartupTest, BlankSeparatedOptionsStayOneFourthOption) {
    DriverRun run = RunDriver(dir, {{"KX3_JVM_OPTIONS", "-Dkx3.first=1 -Dkx3.second=2"}},
                        Args(KX3_CLASSPATH_DIR, {"property", "kx3.first"}));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.Count("Calling JNI_CreateJavaVM with 4 arguments"));
    EXPECT_EQ(1, run.Count("JVM option[1] vfprintf"));
    EXPECT_EQ(1, run.Count("JVM option[3] -Dkx3.first=1 -Dkx3.second=2"));
    EXPECT_EQ(1, run.Count("System Property for <kx3.first> was <1 -Dkx3.second=2>"));
}

// With the default, where KX3_JVM_OPTIONS is unset, only the three fixed options are passed.
TEST_F(StartupTest, ThreeOptionsWithoutExtraOption) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_CLASSPATH_DIR));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.Count("Calling JNI_CreateJavaVM with 3 arguments"));
    EXPECT_EQ(0, run.CountContaining("JVM option[3]"));
}

// The expected class path is the Java home entry followed by the archives in this exact order; the
// last three entries have no directory of their own and so start with "/".
TEST_F(StartupTest, ClassPathListsEveryArchiveUnderItsDirectory) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_CLASSPATH_DIR));
    EXPECT_EQ(0, run.status) << run.output;
    std::string c = std::string(KX3_CLASSPATH_DIR) + "/";
    std::string expected = std::string("JAR Path<") + KX3_TEST_JAVA_HOME + ":" + c + "kx3client.jar:" + c +
                           "kx3wsdl.jar:" + c + "kx3msg_l10n.jar:" + c + "kx3msg.jar:" + c + "axis.jar:" + c +
                           "commons-discovery.jar:" + c + "commons-logging.jar:" + c + "jaxrpc.jar:" + c +
                           "rirazari.zur:" + c + "saaj.jar:" + c + "wsdl4j.jar:" + c +
                           "kx3jras.jar:/rsqjcc.jar:/rsqjava.zip:/ojdbc14.jar:>";
    EXPECT_EQ(1, run.Count(expected));
    EXPECT_EQ(1, run.Count(std::string("Loading KX3 Jars from classpath<") + KX3_CLASSPATH_DIR + ">"));
    EXPECT_EQ(1, run.Count("DLL's Loaded"));
}

TEST_F(StartupTest, MissingLogWorkerClassEndsWithStatusOne) {
    // Empty directory settings: every archive entry begins with "/".
    DriverRun run = RunDriver(dir, {}, Args(""));
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(1, run.CountContaining(std::string("JAR Path<") + KX3_TEST_JAVA_HOME + ":/kx3client.jar:/kx3wsdl.jar:"));
    EXPECT_EQ(1, run.Count("Error: Unable to find kx3LogWorker"));
    // The call's message comes first, then the Java exception it describes.
    const auto message = std::find(run.trace.begin(), run.trace.end(), "Error: Unable to find kx3LogWorker");
    const auto described = std::find_if(run.trace.begin(), run.trace.end(), [](const std::string& m) {
        return m.rfind("Java exception: java.lang.NoClassDefFoundError", 0) == 0;
    });
    ASSERT_NE(described, run.trace.end()) << run.output;
    EXPECT_LT(message, described) << run.output;
    EXPECT_EQ(1, run.Count("Exiting ..."));
    EXPECT_EQ(std::string::npos, run.output.find("started"));
}

// The log worker in this class path throws from its start. Start-up must fail with the worker's
// own exception and clear it, rather than go on to the null-object error.
TEST_F(StartupTest, LogWorkerWhoseStartThrowsEndsWithItsErrorAndNothingPending) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_THROWING_CLASSPATH_DIR));
    EXPECT_EQ(1, run.status) << run.output;
    EXPECT_EQ(1, run.Count("Error: exception occurred instantiating kx3LogWorker"));
    EXPECT_EQ(1, run.Count("Java exception: java.lang.IllegalStateException: log worker cannot start")) << run.output;
    EXPECT_EQ(0, run.Count("Error: Failed to create class object for kx3LogWorker")) << "the exception comes first";
    EXPECT_EQ(1, run.Count("Exiting ..."));
    // A pending exception would make the checked JNI of the exit path warn.
    EXPECT_EQ(std::string::npos, run.output.find("WARNING")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("started"));
}

// A missing message directory is not fatal: the failure is traced and the agent still prints
// "started".
TEST_F(StartupTest, LogWorkerThatCannotRunLetsTheAgentStart) {
    std::vector<std::string> args = Args(KX3_CLASSPATH_DIR);
    args[1] = dir.File("no-such-directory/kx3msg.log");  // getInstance answers null
    DriverRun run = RunDriver(dir, {}, args);
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.Count("Error: Failed to create class object for kx3LogWorker"));
    EXPECT_EQ(0, run.Count("Exiting ..."));
    EXPECT_NE(std::string::npos, run.output.find("started"));
}

// The settings record must show each password only as eight asterisks, and no record may contain
// "secret".
TEST_F(StartupTest, LogWorkerTraceMasksPasswords) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_CLASSPATH_DIR));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_EQ(1, run.Count("KX3_MsgFileName<" + dir.File("kx3msg.log") +
                           "> KX3_OSTR_URL<http://127.0.0.1:1/ostr/services/DAV> KX3_LoginName<tester> "
                           "KX3_Password<********> KX3_keyStoreFileName<> KX3_keyStoreFilePwd<********> "
                           "KX3_MsgLog_Exp_Days=0 KX3_MsgLog_Max_Msgs=0"));
    EXPECT_EQ(0, run.CountContaining("secret"));
}

// The text for KX31031I must come from the localized message archive on the class path.
TEST_F(StartupTest, MessageTextsComeFromTheL10nArchive) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_CLASSPATH_DIR, {"message", "KX31031I"}));
    EXPECT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos,
              run.output.find("The link to the management server is working and responding quickly.\n"));
}

TEST_F(StartupTest, LogWorkerRecordsTheFirstCheck) {
    DriverRun run = RunDriver(dir, {}, Args(KX3_CLASSPATH_DIR, {"await-record"}));
    EXPECT_EQ(0, run.status) << run.output;
    std::ifstream in(dir.File("kx3msg.log"));
    std::string record;
    ASSERT_TRUE(std::getline(in, record));
    // date^identifier^source^text; nothing listens on port 1.
    ASSERT_GT(record.size(), 17u);
    // The first 16 characters must all be digits; the record's fields follow from position 16,
    // starting with "^".
    EXPECT_EQ(std::string::npos, record.substr(0, 16).find_first_not_of("0123456789")) << record;
    std::string expected =
        "^KX31037W^kx3LogWorker^Link to the management server http://127.0.0.1:1/ostr/services/DAV is down: ";
    EXPECT_EQ(expected, record.substr(16, expected.size()));
}

}  // namespace
