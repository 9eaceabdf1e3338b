// The service host's logic against a recording stand-in for the Service
// Control Manager: the states, checkpoints and wait hints it reports, the
// stop and shutdown paths, a failed registration and a failed report, and
// the order of reports racing with the final one.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/kx3scm.h"
#include "agent/kx3service.h"
#include "hoa.h"
#include "hoa_internal.h"
#include "trace_capture.h"

namespace {

// What the stand-in's EndProcess throws instead of ending the test.
struct ProcessEnded {
    // The status EndProcess was given; the tests catch the throw and compare this with the exit
    // code they expect.
    UINT status;
};

// One SERVICE_STATUS as SetStatus received it, keeping the fields the tests compare; the service
// type is checked on arrival instead of kept.
struct Report {
    DWORD state, accepted, exitCode, serviceCode, checkpoint, waitHint;
};

// Stands in for the Service Control Manager: registration and reports are recorded, either can be
// made to fail with a chosen error, and ending the process becomes a throw.
class RecordingControl : public Kx3ServiceControl {
public:
    // Records the name and handler; with registerError set, stores it as the last error and
    // returns null, otherwise returns the fixed handle 0x1234 that the stop test expects on every
    // report.
    SERVICE_STATUS_HANDLE RegisterHandler(const char* name, LPHANDLER_FUNCTION handler) override {
        registeredName = name;
        registeredHandler = handler;
        if (registerError != 0) {
            error = registerError;
            return nullptr;
        }
        return reinterpret_cast<SERVICE_STATUS_HANDLE>(0x1234);
    }
    // Every report is recorded, even one that then fails, so a test sees what was attempted; a
    // failing one sets the last error and returns FALSE.
    BOOL SetStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) override {
        handles.push_back(handle);
        EXPECT_EQ(status->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
        if (holdState != 0 && status->dwCurrentState == holdState && status->dwCheckPoint == holdCheckpoint) {
            held.store(true);
            // release is a manual-reset event, so once signalled every later matching report
            // passes straight through.
            WaitForSingleObject(release, INFINITE);
        }
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back({status->dwCurrentState, status->dwControlsAccepted, status->dwWin32ExitCode,
                           status->dwServiceSpecificExitCode, status->dwCheckPoint, status->dwWaitHint});
        if (setStatusError != 0) {
            error = setStatusError;
            return FALSE;
        }
        return TRUE;
    }
    // The dispatcher always fails here; the tests call ServiceMain themselves on their own thread.
    BOOL StartDispatcher(const SERVICE_TABLE_ENTRYA*) override { return FALSE; }
    DWORD LastError() override { return error; }
    // Throwing keeps the test process alive, so after a caught end the service thread still has to
    // be stopped and joined.
    void EndProcess(UINT status) override { throw ProcessEnded{status}; }

    // Returns a copy under the lock, as the service and termination threads may append while a
    // test reads.
    std::vector<Report> Reports() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }
    bool Reported(DWORD state) {
        for (const Report& r : Reports())
            if (r.state == state) return true;
        return false;
    }

    std::string registeredName;
    LPHANDLER_FUNCTION registeredHandler = nullptr;
    // Nonzero makes RegisterHandler fail with this error.
    DWORD registerError = 0;
    // Nonzero makes every SetStatus fail with this error until it is reset to zero.
    DWORD setStatusError = 0;
    // The last error, as LastError hands it back.
    DWORD error = 0;
    // A report of this state and checkpoint waits in SetStatus until
    // release is signalled.
    DWORD holdState = 0;
    DWORD holdCheckpoint = 0;
    // Set just before the held report starts waiting, so a test can tell that the report is being
    // held.
    std::atomic<bool> held{false};
    // Manual-reset and unsignalled at first; TearDown closes it.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::mutex mutex;
    std::vector<Report> reports;
    std::vector<SERVICE_STATUS_HANDLE> handles;
};

// The agent's entry as the service thread calls it: records its arguments
// and returns at once, so the service stays running until stopped.
std::atomic<int> g_ctMainCalls{0};
// Each argument of the latest CtMain call, as a string.
std::vector<std::string> g_ctMainArgs;

// Polls up to 2000 times at 5 ms, about ten seconds, then checks once more so a condition still
// false fails the test.
void WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) Sleep(5);
    ASSERT_TRUE(condition());
}

class ServiceHost : public ::testing::Test {
protected:
    void SetUp() override {
        kx3CreateServiceLock();
        kx3ResetServiceForTest();
        kx3SetServiceControl(&control);
        hoa::ResetForTest();
        g_ctMainCalls = 0;
    }
    void TearDown() override {
        kx3SetServiceControl(nullptr);
        kx3ResetServiceForTest();
        hoa::ResetForTest();
        CloseHandle(control.release);
    }
    // Runs ServiceMain on a thread of its own, as the manager does.
    std::thread StartService() {
        // ServiceMain gets no arguments, so the agent's arguments come from the service host
        // alone.
        std::thread service([] { ServiceMain(0, nullptr); });
        // Returns only once running has been reported, so control requests from the test reach a
        // running service.
        WaitUntil([this] { return control.Reported(SERVICE_RUNNING); });
        return service;
    }

    RecordingControl control;
    // Error traces everywhere plus detail for kx3service, which the tests count messages in.
    TraceCapture trace{"error,kx3service=error+detail"};
};

}  // namespace

int CtMain(int argc, char** argv) {
    // Copies argc entries, and argv[argc] as well when it is not null, since a null entry cannot
    // become a string; for example argc 1 with argv[1] pointing at an empty string gives two
    // entries.
    g_ctMainArgs.assign(argv, argv + argc + 1 - (argv[argc] == nullptr ? 1 : 0));
    ++g_ctMainCalls;
    return 0;
}

TEST_F(ServiceHost, StartAndStopReportEveryStateInOrderAndStopTheFramework) {
    std::thread service = StartService();
    // The handler is called on the test thread, as the manager would call it on one of its own.
    ServiceCtrlHandler(SERVICE_CONTROL_STOP);
    service.join();

    EXPECT_EQ(control.registeredName, "kx3agent");
    EXPECT_EQ(control.registeredHandler, &ServiceCtrlHandler);
    for (SERVICE_STATUS_HANDLE h : control.handles) EXPECT_EQ(h, reinterpret_cast<SERVICE_STATUS_HANDLE>(0x1234));
    std::vector<Report> r = control.Reports();
    // Five at least, because the second stop-pending report may be dropped when stopped overtakes
    // it.
    ASSERT_GE(r.size(), 5u);
    // The termination thread may report stopped before the handler's
    // second stop-pending report, which is then dropped; stopped is last.
    const std::vector<Report> expected = {
        {SERVICE_START_PENDING, 0, 0, 0, 1, 2000}, {SERVICE_START_PENDING, 0, 0, 0, 2, 5000},
        {SERVICE_RUNNING, 5, 0, 0, 0, 0},          {SERVICE_STOP_PENDING, 0, 0, 0, 1, 1000},
        {SERVICE_STOP_PENDING, 0, 0, 0, 2, 60000}, {SERVICE_STOPPED, 0, 0, 0, 0, 0},
    };
    // e walks the expected list; when stopped arrives where the second stop-pending was expected,
    // that entry is skipped, so reports start, start, running, stop, stopped match with e going
    // from 4 to 5.
    size_t e = 0;
    for (const Report& got : r) {
        while (e < expected.size() && expected[e].state == SERVICE_STOP_PENDING && expected[e].checkpoint == 2 &&
               got.state == SERVICE_STOPPED)
            ++e;
        // A report beyond the expected list fails here rather than reading past it.
        ASSERT_LT(e, expected.size());
        EXPECT_EQ(got.state, expected[e].state) << "report " << e;
        EXPECT_EQ(got.accepted, expected[e].accepted) << "report " << e;
        EXPECT_EQ(got.exitCode, expected[e].exitCode) << "report " << e;
        EXPECT_EQ(got.checkpoint, expected[e].checkpoint) << "report " << e;
        EXPECT_EQ(got.waitHint, expected[e].waitHint) << "report " << e;
        ++e;
    }
    EXPECT_EQ(r.back().state, static_cast<DWORD>(SERVICE_STOPPED));
    // The stop reached the framework, with reason 1.
    EXPECT_EQ(hoa::internal::StopReason(), 1);
    // Exactly one call of the agent's entry is expected.
    WaitUntil([] { return g_ctMainCalls.load() == 1; });
    ASSERT_EQ(g_ctMainArgs.size(), 2u);
    EXPECT_EQ(g_ctMainArgs[0], "kx3agent");
    EXPECT_EQ(g_ctMainArgs[1], "");
}

TEST_F(ServiceHost, OtherControlsRepeatTheCurrentStateWithCheckpointZero) {
    std::thread service = StartService();
    for (DWORD c : {DWORD(SERVICE_CONTROL_INTERROGATE), DWORD(SERVICE_CONTROL_PAUSE), DWORD(SERVICE_CONTROL_CONTINUE)}) {
        // Counted before each control, so each must add exactly one report by the time the handler
        // returns.
        size_t before = control.Reports().size();
        ServiceCtrlHandler(c);
        std::vector<Report> r = control.Reports();
        ASSERT_EQ(r.size(), before + 1) << "control " << c;
        EXPECT_EQ(r.back().state, static_cast<DWORD>(SERVICE_RUNNING));
        EXPECT_EQ(r.back().checkpoint, 0u);
        EXPECT_EQ(r.back().waitHint, 0u);
    }
    ServiceCtrlHandler(SERVICE_CONTROL_STOP);
    service.join();
}

TEST_F(ServiceHost, ShutdownReportsStoppedAndEndsTheProcessAtOnceWithoutStoppingTheFramework) {
    std::thread service = StartService();
    // Starts at 99 so a shutdown that never ends the process fails the check for status 0.
    UINT status = 99;
    try {
        ServiceCtrlHandler(SERVICE_CONTROL_SHUTDOWN);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(control.Reports().back().state, static_cast<DWORD>(SERVICE_STOPPED));
    // Zero: the shutdown path left the framework alone.
    EXPECT_EQ(hoa::internal::StopReason(), 0);
    // The stand-in's process lives on: let ServiceMain end as a stop would.
    StopService();
    service.join();
    EXPECT_EQ(control.Reports().back().state, static_cast<DWORD>(SERVICE_STOPPED));
    // ServiceMain's own stopped report is refused once, since shutdown had already reported
    // stopped.
    EXPECT_EQ(trace.Count("not reported: the service has stopped"), 1);
}

TEST_F(ServiceHost, FailedRegistrationTracesTheNumberAndTextAndEndsTheService) {
    control.registerError = ERROR_SERVICE_DOES_NOT_EXIST;
    // No thread is needed: with registration failed, ServiceMain returns without reporting
    // anything or calling the agent.
    ServiceMain(0, nullptr);  // returns
    EXPECT_TRUE(control.Reports().empty());
    EXPECT_EQ(g_ctMainCalls.load(), 0);
    char text[kx3SystemMessageSize] = {};
    MessageFromSystem(ERROR_SERVICE_DOES_NOT_EXIST, text);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    ASSERT_FALSE(message.empty());
    // The trace gives the error number in decimal followed by its system text, once.
    EXPECT_EQ(trace.Count("Error: number: 1060: " + message), 1) << trace.Contents();
}

TEST_F(ServiceHost, FailedReportEndsTheProcessWithTheErrorNumberAfterBothTraces) {
    std::thread service = StartService();
    // Set only after start-up, so the first failing report is the interrogate one.
    control.setStatusError = ERROR_INVALID_HANDLE;
    UINT status = 0;
    try {
        ServiceCtrlHandler(SERVICE_CONTROL_INTERROGATE);
    } catch (const ProcessEnded& ended) {
        status = ended.status;
    }
    EXPECT_EQ(status, static_cast<UINT>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(trace.CountMessage("Error: SetServiceStatus"), 1) << trace.Contents();
    EXPECT_EQ(trace.Count("Error: number: 6: "), 1);
    // Cleared so the stop path can report and the service thread can end and be joined.
    control.setStatusError = 0;
    try {
        ServiceCtrlHandler(SERVICE_CONTROL_STOP);
    } catch (const ProcessEnded&) {
    }
    service.join();
}

TEST_F(ServiceHost, SendStatusSetsAcceptedControlsAndExitCodes) {
    struct Case {
        DWORD state, win32, service;
        DWORD accepted, exitCode;
    };
    // The accepted controls depend on the state alone; a service-specific code turns the Win32
    // exit code into ERROR_SERVICE_SPECIFIC_ERROR, while a plain Win32 code is passed through.
    const Case cases[] = {
        {SERVICE_RUNNING, 0, 0, SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN, 0},
        {SERVICE_PAUSED, 0, 0, 7, 0},
        {SERVICE_START_PENDING, 0, 0, 0, 0},
        {SERVICE_STOP_PENDING, 0, 0, 0, 0},
        {SERVICE_RUNNING, 5, 0, 5, 5},
        {SERVICE_RUNNING, 5, 42, 5, ERROR_SERVICE_SPECIFIC_ERROR},
        {SERVICE_STOPPED, 1063, 0, 0, 1063},
    };
    for (const Case& c : cases) {
        // Reset for each case, since a status of stopped would otherwise block every later report.
        kx3ResetServiceForTest();
        // Checkpoint 3 and wait hint 700 must come back unchanged in every state.
        SendStatusToSCM(c.state, c.win32, c.service, 3, 700);
        SERVICE_STATUS s = kx3CurrentServiceStatus();
        EXPECT_EQ(s.dwCurrentState, c.state);
        EXPECT_EQ(s.dwControlsAccepted, c.accepted) << "state " << c.state;
        EXPECT_EQ(s.dwWin32ExitCode, c.exitCode) << "state " << c.state << " service code " << c.service;
        EXPECT_EQ(s.dwServiceSpecificExitCode, c.service);
        EXPECT_EQ(s.dwCheckPoint, 3u);
        EXPECT_EQ(s.dwWaitHint, 700u);
    }
}

TEST_F(ServiceHost, NoStateIsReportedAfterStopped) {
    std::thread service = StartService();
    ServiceCtrlHandler(SERVICE_CONTROL_STOP);
    service.join();
    size_t before = control.Reports().size();
    // Neither a direct report nor an interrogate reaches the manager once stopped has been
    // reported.
    SendStatusToSCM(SERVICE_STOP_PENDING, 0, 0, 2, 60000);
    ServiceCtrlHandler(SERVICE_CONTROL_INTERROGATE);
    EXPECT_EQ(control.Reports().size(), before);
    EXPECT_EQ(kx3CurrentServiceStatus().dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
}

// The stop handler's second stop-pending report is still with the manager
// when the termination thread reports stopped: stopped must reach the
// manager after it, or the manager is left at stop pending with no process.
TEST_F(ServiceHost, StoppedWaitsForAReportStillWithTheManager) {
    std::thread service = StartService();
    control.holdState = SERVICE_STOP_PENDING;
    control.holdCheckpoint = 2;
    // The handler runs on its own thread, as it blocks inside SetStatus while held.
    std::thread handler([] { ServiceCtrlHandler(SERVICE_CONTROL_STOP); });
    WaitUntil([this] { return control.held.load(); });
    // The termination thread has been launched; give ServiceMain the time
    // to try its stopped report while the other one is held.
    Sleep(200);
    // The termination thread must not report stopped while the earlier report is still held.
    EXPECT_FALSE(control.Reported(SERVICE_STOPPED));
    SetEvent(control.release);
    handler.join();
    service.join();
    std::vector<Report> r = control.Reports();
    ASSERT_GE(r.size(), 2u);
    // The held report lands second to last, with stopped after it.
    EXPECT_EQ(r[r.size() - 2].state, static_cast<DWORD>(SERVICE_STOP_PENDING));
    EXPECT_EQ(r[r.size() - 2].checkpoint, 2u);
    EXPECT_EQ(r.back().state, static_cast<DWORD>(SERVICE_STOPPED));
}

TEST(ServiceHostHelpers, LogoffHandlerKeepsTheAgentOnLogoffOnly) {
    TraceCapture trace("error");
    struct Case {
        DWORD type;
        BOOL result;
        int logoffTraces;
    };
    for (const Case& c : {Case{CTRL_C_EVENT, FALSE, 0}, Case{CTRL_CLOSE_EVENT, FALSE, 0},
                          Case{CTRL_LOGOFF_EVENT, TRUE, 1}, Case{CTRL_SHUTDOWN_EVENT, FALSE, 0}}) {
        // Counted before each case, as the capture keeps every earlier message.
        int before = trace.CountMessage("Error: dwCtrlTYpe = ctrl_logoff_event");
        EXPECT_EQ(logoffHandler(c.type), c.result) << "event " << c.type;
        // Every event's type is traced once as a number, and only logoff returns TRUE and adds the
        // logoff message.
        EXPECT_EQ(trace.CountMessage("Error: dwCtrlType = " + std::to_string(c.type)), 1);
        EXPECT_EQ(trace.CountMessage("Error: dwCtrlTYpe = ctrl_logoff_event") - before, c.logoffTraces);
    }
}

TEST(ServiceHostHelpers, MessageFromSystemFillsTheBufferOrLeavesItEmpty) {
    char known[kx3SystemMessageSize] = {};
    EXPECT_EQ(MessageFromSystem(ERROR_FILE_NOT_FOUND, known), known);
    EXPECT_NE(known[0], '\0');
    char unknown[kx3SystemMessageSize] = {};
    // For a number the system has no text for, the buffer stays empty, yet it is returned all the
    // same.
    EXPECT_EQ(MessageFromSystem(0x2FFFFFFF, unknown), unknown);
    EXPECT_EQ(unknown[0], '\0');
}
