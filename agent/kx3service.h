// The Windows service host: the service "kx3agent" under the Service
// Control Manager around CtMain, and the console mode ("test").
#pragma once

#include <windows.h>

extern const char kx3ServiceName[9];  // "kx3agent"

// The service lock guarding the status record; created at the start of main
// and deleted at its end.
void kx3CreateServiceLock();
void kx3DeleteServiceLock();

void WINAPI ServiceMain(DWORD argc, LPSTR* argv);
BOOL SendStatusToSCM(DWORD state, DWORD win32ExitCode, DWORD serviceExitCode, DWORD checkpoint, DWORD waitHint);
void WINAPI ServiceCtrlHandler(DWORD control);
BOOL InitService();
unsigned __stdcall ServiceThread(void* unused);
void LaunchServiceTerminationThread();
unsigned __stdcall ServiceTerminationThread(void* unused);
void StopService();
[[noreturn]] void LaunchServiceShutdown();
void terminate(DWORD error);
[[noreturn]] void ErrorHandler(const char* text, int number);
// The system's text for number into buffer (1024 bytes, prepared by the
// caller); on failure the buffer stays as it was. Returns buffer.
char* MessageFromSystem(int number, char* buffer);
BOOL WINAPI logoffHandler(DWORD ctrlType);

// Size of the buffers handed to MessageFromSystem.
constexpr int kx3SystemMessageSize = 1024;

// The status last reported (for the tests and the probe).
SERVICE_STATUS kx3CurrentServiceStatus();
// Forgets the record between unit tests (no service may be running).
void kx3ResetServiceForTest();
