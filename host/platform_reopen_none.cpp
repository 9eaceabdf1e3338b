// Systems without a reopen signal (Windows): there is nothing to install, and
// the trace file stays open under its name.
#include "platform_reopen.h"

namespace kx3host {
namespace platform {

bool InstallReopenHandler() { return true; }
void RemoveReopenHandler() {}

}  // namespace platform
}  // namespace kx3host
