// The Windows service host: reports the service states to the Service
// Control Manager, runs CtMain on a thread of its own and turns a stop
// request into a framework shutdown.
#include "agent/kx3service.h"

#include <process.h>

#include <cstring>

#include "base/kx3build.h"
#include "agent/kx3main.h"
#include "agent/kx3scm.h"
#include "hoa.h"
#include "ras1.h"

// The name both the dispatcher table and RegisterHandler use; nine bytes hold the eight characters
// and the terminator, which main copies into a writable buffer of the same size.
const char kx3ServiceName[9] = "kx3agent";

namespace {

// The unit under which every trace point of this file registers its event block.
constexpr const char* kUnit = "kx3service";

// The service record. The status is changed only under the lock; the calls
// into the manager are made outside it, because wine runs the control
// handler on the dispatcher thread while SetServiceStatus waits for that
// thread: holding the lock across the call deadlocks.
CRITICAL_SECTION g_lock;
// Lets a second create or delete call do nothing; the lock must exist before any function here
// that builds a ServiceLock runs.
bool g_lockCreated = false;
// Signalled as each report returns, so that the stopped report can wait for g_reportsInFlight to
// reach zero.
CONDITION_VARIABLE g_reportsDone = CONDITION_VARIABLE_INIT;
// The record as last prepared for the manager; kx3CurrentServiceStatus hands out a copy of it.
SERVICE_STATUS g_status = {};
// Set by ServiceMain once the handler is registered; terminate reports the stopped state only when
// it is not null.
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
// The manual-reset event ServiceMain waits on; StopService sets it and terminate closes and clears
// it.
HANDLE g_stopEvent = nullptr;
// The handle of the thread running CtMain, kept only so that terminate can close it.
HANDLE g_serviceThread = nullptr;
// Reports handed to the manager and not yet returned, and whether the
// final (stopped) state has been reported or is being reported: no state
// may follow it, or the manager is left at stop pending with no process.
int g_reportsInFlight = 0;
bool g_stoppedReported = false;

// Holds g_lock for a scope, so that every early return releases it; copying is deleted so that one
// hold is never left twice.
class ServiceLock {
public:
    ServiceLock() { EnterCriticalSection(&g_lock); }
    ~ServiceLock() { LeaveCriticalSection(&g_lock); }
    ServiceLock(const ServiceLock&) = delete;
    ServiceLock& operator=(const ServiceLock&) = delete;
};

// The controls offered per state: stop and shutdown while running, and pause/continue as well
// while paused; every pending or stopped state offers none, so no control arrives in the middle of
// a transition.
DWORD AcceptedControls(DWORD state) {
    switch (state) {
        case SERVICE_RUNNING:
            return SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
        case SERVICE_PAUSED:
            return SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
        default:
            return 0;
    }
}

// Records an entry event only when the flow bit is set in the level that RAS1_Sync returned.
void TraceEntry(RAS1_EPB& epb, unsigned level) {
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);
}

}  // namespace

// Called by main before the dispatcher or console mode starts.
void kx3CreateServiceLock() {
    if (g_lockCreated) return;
    InitializeCriticalSection(&g_lock);
    g_lockCreated = true;
}

// Called at the end of main; no function that takes the lock may run after it.
void kx3DeleteServiceLock() {
    if (!g_lockCreated) return;
    DeleteCriticalSection(&g_lock);
    g_lockCreated = false;
}

// The copy is made under the lock, so a caller never sees a record halfway through an update.
SERVICE_STATUS kx3CurrentServiceStatus() {
    ServiceLock lock;
    return g_status;
}

// Clears the flags and forgets the handles without closing any, so a test must close whatever
// handles it set itself.
void kx3ResetServiceForTest() {
    ServiceLock lock;
    std::memset(&g_status, 0, sizeof g_status);
    g_statusHandle = nullptr;
    g_stopEvent = nullptr;
    g_serviceThread = nullptr;
    g_reportsInFlight = 0;
    g_stoppedReported = false;
}

// FormatMessageA writes at most kx3SystemMessageSize bytes of the system's text in the neutral
// language; its result is ignored, so callers pass a zeroed buffer and an unknown number traces as
// empty text.
char* MessageFromSystem(int number, char* buffer) {
    static RAS1_EPB epb(kUnit, "MessageFromSystem", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, static_cast<DWORD>(number),
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, kx3SystemMessageSize, nullptr);
    return buffer;
}

// Traces the text and the system's message for number, then ends the process with number as its
// exit status; it does not return.
void ErrorHandler(const char* text, int number) {
    static RAS1_EPB epb(kUnit, "ErrorHandler", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);
    char message[kx3SystemMessageSize] = {};
    if (level & RAS1_LEVEL_ERROR) {
        RAS1_Printf(epb, __LINE__, "Error: %s\n", text);
        RAS1_Printf(epb, __LINE__, "Error: number: %i: %s\n", number, MessageFromSystem(number, message));
    }
    kx3ServiceControl().EndProcess(static_cast<UINT>(number));
}

// Works in two phases: the record is changed and copied under the lock, the copy is sent with the
// lock released, and g_reportsInFlight brackets the send. For example, if the handler is sending
// stop pending at checkpoint 2 when terminate reports stopped, terminate sets the flag, waits
// until that send returns, then sends its own; any report that comes later is dropped.
BOOL SendStatusToSCM(DWORD state, DWORD win32ExitCode, DWORD serviceExitCode, DWORD checkpoint, DWORD waitHint) {
    static RAS1_EPB epb(kUnit, "SendStatusToSCM", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);

    SERVICE_STATUS report;
    SERVICE_STATUS_HANDLE handle;
    {
        ServiceLock lock;
        if (g_stoppedReported) {
            // The service has stopped (or is reporting so): a late report
            // of another thread would undo that.
            if (level & RAS1_LEVEL_DETAIL)
                RAS1_Printf(epb, __LINE__, "State %lu not reported: the service has stopped.\n", state);
            return TRUE;
        }
        if (state == SERVICE_STOPPED) {
            // The last report: wait for the reports already handed over,
            // so none of them reaches the manager after this one.
            g_stoppedReported = true;
            while (g_reportsInFlight > 0) SleepConditionVariableCS(&g_reportsDone, &g_lock, INFINITE);
        }
        g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        g_status.dwCurrentState = state;
        g_status.dwControlsAccepted = AcceptedControls(state);
        // A non-zero service exit code forces the Win32 code to ERROR_SERVICE_SPECIFIC_ERROR, so
        // the manager reads the service code: (0, 0) reports success, (win32 5, service 42)
        // reports service-specific 42.
        g_status.dwWin32ExitCode = serviceExitCode != 0 ? ERROR_SERVICE_SPECIFIC_ERROR : win32ExitCode;
        g_status.dwServiceSpecificExitCode = serviceExitCode;
        g_status.dwCheckPoint = checkpoint;
        g_status.dwWaitHint = waitHint;
        report = g_status;
        handle = g_statusHandle;
        // Counted before the lock is released, so a stopped report that takes the lock after this
        // point waits for this one.
        ++g_reportsInFlight;
    }
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__,
                    "Reporting state %lu, accepted controls %lu, exit code %lu, service exit code %lu, checkpoint %lu, "
                    "wait hint %lu.\n",
                    report.dwCurrentState, report.dwControlsAccepted, report.dwWin32ExitCode,
                    report.dwServiceSpecificExitCode, report.dwCheckPoint, report.dwWaitHint);
    BOOL ok = kx3ServiceControl().SetStatus(handle, &report);
    // The error is read straight after the call, before the lock and the wake-up can change the
    // thread's last error.
    DWORD error = ok ? 0 : kx3ServiceControl().LastError();
    {
        ServiceLock lock;
        --g_reportsInFlight;
        // Wakes every waiter; only a stopped report waits, and it rechecks the count in its loop.
        WakeAllConditionVariable(&g_reportsDone);
    }
    // A failed send ends the process through ErrorHandler; otherwise the result is TRUE, including
    // for reports that were dropped.
    if (!ok) ErrorHandler("SetServiceStatus", static_cast<int>(error));
    return TRUE;
}

// Asks the framework to shut down first, then releases ServiceMain's wait; the event is read under
// the lock because terminate may close and clear it.
void StopService() {
    static RAS1_EPB epb(kUnit, "StopService", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    HOA_Shutdown(1);
    ServiceLock lock;
    if (g_stopEvent != nullptr) SetEvent(g_stopEvent);
}

// Runs StopService away from the control handler, so that the handler can return and report the
// next stop-pending checkpoint.
unsigned __stdcall ServiceTerminationThread(void* /*unused*/) {
    static RAS1_EPB epb(kUnit, "ServiceTerminationThread", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    StopService();
    return 0;
}

void LaunchServiceTerminationThread() {
    static RAS1_EPB epb(kUnit, "LaunchServiceTerminationThread", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);
    uintptr_t thread = _beginthreadex(nullptr, 0, ServiceTerminationThread, nullptr, 0, nullptr);
    if (thread != 0) {
        // The handle is closed at once because nothing waits on this thread.
        CloseHandle(reinterpret_cast<HANDLE>(thread));
    } else {
        // Without a thread of its own the stop still has to happen.
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: cannot start the termination thread; stopping on this one.\n");
        StopService();
    }
}

// Ends the process with status 0 without waiting for the framework; it does not return.
void LaunchServiceShutdown() {
    static RAS1_EPB epb(kUnit, "LaunchServiceShutdown", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    kx3ServiceControl().EndProcess(0);
}

// A stop reports stop pending twice around the thread launch: checkpoint 1 with a one-second hint,
// then checkpoint 2 with a sixty-second hint covering the framework's shutdown; the stopped state
// itself comes from terminate once ServiceMain's wait ends.
void WINAPI ServiceCtrlHandler(DWORD control) {
    static RAS1_EPB epb(kUnit, "ServiceCtrlHandler", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Control %lu received.\n", control);
    switch (control) {
        case SERVICE_CONTROL_STOP:
            SendStatusToSCM(SERVICE_STOP_PENDING, NO_ERROR, 0, 1, 1000);
            LaunchServiceTerminationThread();
            SendStatusToSCM(SERVICE_STOP_PENDING, NO_ERROR, 0, 2, 60000);
            break;
        case SERVICE_CONTROL_SHUTDOWN:
            // Reports stopped directly, then ends the process; LaunchServiceShutdown does not
            // return, so the default branch below is not reached from here.
            SendStatusToSCM(SERVICE_STOPPED, NO_ERROR, 0, 0, 0);
            LaunchServiceShutdown();
        // Any other control repeats the current state with checkpoint and hint cleared; the state
        // is read under the lock and sent after it is released, because SendStatusToSCM takes the
        // lock itself.
        default: {
            DWORD state;
            {
                ServiceLock lock;
                state = g_status.dwCurrentState;
            }
            SendStatusToSCM(state, NO_ERROR, 0, 0, 0);
            break;
        }
    }
}

unsigned __stdcall ServiceThread(void* /*unused*/) {
    static RAS1_EPB epb(kUnit, "ServiceThread", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    // CtMain gets argc 1 with writable local copies as argv, which live as long as CtMain runs on
    // this thread.
    char name[] = "kx3agent";
    char empty[] = "";
    char* argv[] = {name, empty, nullptr};
    CtMain(1, argv);
    return 0;
}

BOOL InitService() {
    static RAS1_EPB epb(kUnit, "InitService", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    // CtMain runs on its own thread so that ServiceMain can go on to report running and wait; a
    // failed start leaves 0, the handle null and the result FALSE.
    uintptr_t thread = _beginthreadex(nullptr, 0, ServiceThread, nullptr, 0, nullptr);
    ServiceLock lock;
    g_serviceThread = reinterpret_cast<HANDLE>(thread);
    return g_serviceThread != nullptr;
}

// Closes the stop event, reports stopped with error when a status handle exists, then closes the
// service thread's handle; the lock is released around the report because SendStatusToSCM takes
// it.
void terminate(DWORD error) {
    static RAS1_EPB epb(kUnit, "terminate", ctbld00);
    TraceEntry(epb, RAS1_Sync(epb));
    SERVICE_STATUS_HANDLE handle;
    {
        ServiceLock lock;
        if (g_stopEvent != nullptr) CloseHandle(g_stopEvent);
        g_stopEvent = nullptr;
        handle = g_statusHandle;
    }
    if (handle != nullptr) SendStatusToSCM(SERVICE_STOPPED, error, 0, 0, 0);
    ServiceLock lock;
    if (g_serviceThread != nullptr) CloseHandle(g_serviceThread);
    g_serviceThread = nullptr;
}

void WINAPI ServiceMain(DWORD /*argc*/, LPSTR* /*argv*/) {
    static RAS1_EPB epb(kUnit, "ServiceMain", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);
    Kx3ServiceControl& control = kx3ServiceControl();
    DWORD error = 0;
    // Registers the handler, reports start pending at checkpoints 1 and 2 with hints of 2 and 5
    // seconds while the event and thread are made, then running; a failing step keeps its error
    // and breaks out of this single pass into the error path below.
    do {
        SERVICE_STATUS_HANDLE handle = control.RegisterHandler(kx3ServiceName, ServiceCtrlHandler);
        if (handle == nullptr) {
            error = control.LastError();
            break;
        }
        {
            ServiceLock lock;
            g_statusHandle = handle;
        }
        SendStatusToSCM(SERVICE_START_PENDING, NO_ERROR, 0, 1, 2000);
        HANDLE stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (stopEvent == nullptr) {
            error = GetLastError();
            break;
        }
        {
            ServiceLock lock;
            g_stopEvent = stopEvent;
        }
        SendStatusToSCM(SERVICE_START_PENDING, NO_ERROR, 0, 2, 5000);
        if (!InitService()) {
            error = GetLastError();
            break;
        }
        SendStatusToSCM(SERVICE_RUNNING, NO_ERROR, 0, 0, 0);
        // The event lives until terminate closes it, on this thread.
        WaitForSingleObject(stopEvent, INFINITE);
        terminate(0);
        return;
    } while (false);

    // Zeroed so that a number the system cannot describe traces as empty text.
    char message[kx3SystemMessageSize] = {};
    if (level & RAS1_LEVEL_ERROR)
        RAS1_Printf(epb, __LINE__, "Error: number: %i: %s\n", static_cast<int>(error),
                    MessageFromSystem(static_cast<int>(error), message));
    terminate(error);
}

BOOL WINAPI logoffHandler(DWORD ctrlType) {
    static RAS1_EPB epb(kUnit, "logoffHandler", ctbld00);
    unsigned level = RAS1_Sync(epb);
    TraceEntry(epb, level);
    if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: dwCtrlType = %d", static_cast<int>(ctrlType));
    // A logoff returns TRUE, marking the event handled so that it does not end the process; every
    // other event returns FALSE and is passed on.
    if (ctrlType == CTRL_LOGOFF_EVENT) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: dwCtrlTYpe = ctrl_logoff_event");
        return TRUE;
    }
    return FALSE;
}
