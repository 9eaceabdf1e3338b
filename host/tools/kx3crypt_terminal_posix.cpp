// Terminal echo for kx3crypt on POSIX (termios).
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

#include "kx3crypt_terminal.h"

namespace {

// The terminal's settings while echo is off, restored on every way out,
// including the signals that end the program.
struct termios g_savedTerminal;
volatile sig_atomic_t g_echoOff = 0;

void OnSignal(int signalNumber) {
    RestoreTerminal();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void RestoreTerminal() {
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
    }
}

bool EchoOff() {
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0) return false;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, OnSignal);
    struct termios quiet = g_savedTerminal;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) != 0) return false;
    g_echoOff = 1;
    return true;
}
