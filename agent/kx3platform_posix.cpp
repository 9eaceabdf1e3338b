// Start-up's platform differences, Linux side.
#include <sys/utsname.h>

#include "agent/kx3platform.h"
#include "base/kx3settings.h"
#include "agent/kx3startup.h"

const char kx3PathSeparator = '/';
const size_t kx3FileNameSize = KX3_PATH_SIZE;

void kx3AgentNameFromSystem(char* out, size_t size) {
    struct utsname system;
    if (uname(&system) == 0) kx3AgentNameFromNodeName(system.nodename, out, size);
}

// Relative to the working directory the agent was started in.
std::string kx3FileDirectory() { return std::string(".") + kx3PathSeparator; }
