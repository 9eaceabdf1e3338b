// The service host's few calls into the Service Control Manager and the
// process end, behind one seam: the real one calls Windows; a unit test
// puts in a recording stand-in to take the paths a real manager cannot be
// made to take (a failed registration, the shutdown control).
#pragma once

#include <windows.h>

class Kx3ServiceControl {
public:
    virtual ~Kx3ServiceControl() = default;
    // RegisterServiceCtrlHandlerA; null on failure.
    virtual SERVICE_STATUS_HANDLE RegisterHandler(const char* name, LPHANDLER_FUNCTION handler) = 0;
    // SetServiceStatus; FALSE on failure.
    virtual BOOL SetStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) = 0;
    // StartServiceCtrlDispatcherA; returns when the service has stopped.
    virtual BOOL StartDispatcher(const SERVICE_TABLE_ENTRYA* table) = 0;
    // The Windows error number of the call that failed last on this thread.
    virtual DWORD LastError() = 0;
    // Ends the process at once with status.
    [[noreturn]] virtual void EndProcess(UINT status) = 0;
};

// The seam in use; the real one unless a test or the probe put another.
Kx3ServiceControl& kx3ServiceControl();
// Puts control in place (null: the real one again). Not thread-safe: call
// before the service host runs.
void kx3SetServiceControl(Kx3ServiceControl* control);

// The real seam, for wrappers that add to it.
class Kx3WindowsServiceControl : public Kx3ServiceControl {
public:
    SERVICE_STATUS_HANDLE RegisterHandler(const char* name, LPHANDLER_FUNCTION handler) override;
    BOOL SetStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) override;
    BOOL StartDispatcher(const SERVICE_TABLE_ENTRYA* table) override;
    DWORD LastError() override;
    [[noreturn]] void EndProcess(UINT status) override;
};
