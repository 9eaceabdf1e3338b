// Builds without libsystemd: there is no service manager to tell.
#include "service_notify.h"

namespace kx3host {
namespace service {

void NotifyStatus(const char*) {}
void NotifyReady(const char*) {}
void NotifyStopping(const char*) {}

}  // namespace service
}  // namespace kx3host
