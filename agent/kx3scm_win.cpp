// The real service control seam: straight calls into Windows.
#include "agent/kx3scm.h"

namespace {
Kx3WindowsServiceControl g_windows;
// g_control starts at the real seam and, on a null argument to kx3SetServiceControl, goes back to
// it, so kx3ServiceControl always dereferences a non-null pointer.
Kx3ServiceControl* g_control = &g_windows;
}  // namespace

Kx3ServiceControl& kx3ServiceControl() { return *g_control; }

void kx3SetServiceControl(Kx3ServiceControl* control) { g_control = control ? control : &g_windows; }

SERVICE_STATUS_HANDLE Kx3WindowsServiceControl::RegisterHandler(const char* name, LPHANDLER_FUNCTION handler) {
    return RegisterServiceCtrlHandlerA(name, handler);
}

BOOL Kx3WindowsServiceControl::SetStatus(SERVICE_STATUS_HANDLE handle, SERVICE_STATUS* status) {
    return SetServiceStatus(handle, status);
}

BOOL Kx3WindowsServiceControl::StartDispatcher(const SERVICE_TABLE_ENTRYA* table) {
    return StartServiceCtrlDispatcherA(table);
}

DWORD Kx3WindowsServiceControl::LastError() { return GetLastError(); }

// ExitProcess does not return, which keeps the interface's [[noreturn]] promise.
void Kx3WindowsServiceControl::EndProcess(UINT status) { ExitProcess(status); }
