// Echo of the terminal kx3crypt reads a password from: off while the
// password is typed, restored on every way out. One source per platform.
#pragma once

// Turns echo off on standard input (a terminal or console); false when
// that fails.
bool EchoOff();
// Restores what EchoOff changed; does nothing when echo was not turned off.
void RestoreTerminal();
