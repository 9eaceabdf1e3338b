// Start-up's platform differences, Windows side.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "agent/kx3platform.h"

// Gives start-up the Windows side of its platform differences: the agent name is the computer
// name, cut to 24 characters and to the caller's field, and left unchanged when Windows cannot
// tell it. kx3FileDirectory asks for the running program's path, grows the buffer until the path
// fits, then makes that directory the working directory and returns it.
const char kx3PathSeparator = '\\';
const size_t kx3FileNameSize = MAX_PATH;

namespace {
constexpr size_t kMaxAgentNameLength = 24;
constexpr DWORD kComputerNameRoom = 16;
}  // namespace

void kx3AgentNameFromSystem(char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    char name[kComputerNameRoom] = {};
    DWORD length = kComputerNameRoom;
    if (!GetComputerNameA(name, &length) || length == 0) return;
    // With a 30-byte field, a 10-character name copies all 10 characters; a 12-byte field takes at
    // most 11.
    size_t copied = std::min({static_cast<size_t>(length), kMaxAgentNameLength, size - 1});
    std::memset(out, 0, size);
    std::memcpy(out, name, copied);
}

std::string kx3FileDirectory() {
    // A service starts in the system directory; its files belong beside
    // the program instead.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD n = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return std::string(".") + kx3PathSeparator;
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        // A result equal to the buffer size means the path was cut, so the buffer doubles (260,
        // then 520) and the call repeats.
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of("\\/");
    std::string directory = slash == std::string::npos ? std::string(".") + kx3PathSeparator : path.substr(0, slash + 1);
    SetCurrentDirectoryA(directory.c_str());
    return directory;
}
