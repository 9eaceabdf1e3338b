// kx3svcclient: asks the Service Control Manager about a service and prints
// one line "STATE=<n> CHECKPOINT=<n> WAITHINT=<n> EXIT=<n> ACCEPTED=<n>".
//   kx3svcclient query <service>        QueryServiceStatus
//   kx3svcclient interrogate <service>  ControlService(SERVICE_CONTROL_INTERROGATE),
//                                       which the service's handler answers
// Exit status 0, or the Windows error number of the call that failed.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "query") != 0 && std::strcmp(argv[1], "interrogate") != 0)) {
        std::fprintf(stderr, "usage: kx3svcclient query|interrogate SERVICE\n");
        return 2;
    }
    bool interrogate = std::strcmp(argv[1], "interrogate") == 0;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr) return static_cast<int>(GetLastError());
    SC_HANDLE service = OpenServiceA(manager, argv[2], SERVICE_QUERY_STATUS | SERVICE_INTERROGATE);
    if (service == nullptr) {
        DWORD error = GetLastError();
        CloseServiceHandle(manager);
        return static_cast<int>(error);
    }
    SERVICE_STATUS status = {};
    BOOL ok = interrogate ? ControlService(service, SERVICE_CONTROL_INTERROGATE, &status)
                          : QueryServiceStatus(service, &status);
    DWORD error = ok ? 0 : GetLastError();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    if (!ok) return static_cast<int>(error);
    std::printf("STATE=%lu CHECKPOINT=%lu WAITHINT=%lu EXIT=%lu ACCEPTED=%lu\n", status.dwCurrentState,
                status.dwCheckPoint, status.dwWaitHint, status.dwWin32ExitCode, status.dwControlsAccepted);
    return 0;
}
