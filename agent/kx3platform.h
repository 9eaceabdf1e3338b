// Where start-up differs between Linux and Windows: the agent name, the
// directory of the message and history files and the path separator.
#pragma once

#include <cstddef>
#include <string>

// Separator between a directory and a file name in the paths start-up builds.
extern const char kx3PathSeparator;

// The used part of the three file name settings (Windows keeps 260 bytes).
extern const size_t kx3FileNameSize;

// Writes the agent name into out (size bytes, terminated) when the system
// tells it: on Linux the node name before its first '.', on Windows the
// computer name; both cut to 24 characters. Leaves out unchanged otherwise.
void kx3AgentNameFromSystem(char* out, size_t size);

// The directory the message and history files go in, ending in the path
// separator: "./" on Linux; on Windows the running executable's directory,
// which also becomes the working directory.
std::string kx3FileDirectory();
