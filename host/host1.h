// Host utilities of the security and host library.
#pragma once

// The host's primary network address as text, followed by "<NM>" and the
// network mask when the mask is known; null when no address can be found.
// The text stays valid for the life of the process.
const char* HOST1_GetAddress();

// Writes the host's fully qualified name into buffer (blank-filled by the
// caller) over at most size bytes; the name is terminated when it fits.
void DetermineLocalHost(char* buffer, int size);
