// Console echo for kx3crypt on Windows.
#include <windows.h>

#include "kx3crypt_terminal.h"

namespace {

// The console's input mode while echo is off, restored on every way out,
// including Ctrl+C, Ctrl+Break and closing the console.
HANDLE g_console = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;
volatile LONG g_echoOff = 0;

BOOL WINAPI OnConsoleControl(DWORD /*type*/) {
    RestoreTerminal();
    return FALSE;  // the default handling ends the program
}

}  // namespace

void RestoreTerminal() {
    if (InterlockedExchange(&g_echoOff, 0)) SetConsoleMode(g_console, g_savedMode);
}

bool EchoOff() {
    g_console = GetStdHandle(STD_INPUT_HANDLE);
    if (g_console == INVALID_HANDLE_VALUE || !GetConsoleMode(g_console, &g_savedMode)) return false;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    if (!SetConsoleMode(g_console, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) return false;
    InterlockedExchange(&g_echoOff, 1);
    return true;
}
