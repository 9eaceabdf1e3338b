// Pieces of the agent host shared between its source files; not for agent code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hoa.h"
#include "ras1.h"

namespace hoa {
namespace internal {

// Trace unit of the framework.
constexpr const char* kTraceUnit = "hoa";

// Runs task on a framework worker thread and waits until it has run; on a
// worker thread it runs at once. False (task not run) when no worker serves.
// what names the task in the trace of a stop that has to abandon it.
bool RunOnWorker(const std::function<void()>& task, const std::string& what = "a call into a row object");
// The tasks running on the workers or waiting for one, each described by
// its what, its worker and how long it has run.
std::vector<std::string> BusyWork();
bool WorkersRunning();
bool WorkersStopping();  // from StopWorkers until the next StartWorkers

// Closes every open request (on the workers) and refuses new ones until
// AcceptRequests is called again.
void CloseAllRequests();
void AcceptRequests();

// Resource handles of row objects: a new one, a pin (cthoa::UseHandle,
// released by RES1_Drop), and a wait until nobody holds it pinned.
unsigned long NewHandle();
void PinHandle(unsigned long handle);
// Waits until nobody holds the resource handle pinned with cthoa::UseHandle.
void WaitUntilUnpinned(unsigned long handle);
// How many holds the handle has now.
int PinCount(unsigned long handle);

// Forgets the cached column descriptions of a table (or of every table).
void ForgetDescription(const TableManager* manager);
void ForgetAllDescriptions();

// Every registered manager, in registration order.
std::vector<TableManager*> RegisteredManagers();
void UnregisterAll();
void ClearAffinities();
void ClearShutdown();
int StopReason();

// Unlinks a row object from its manager's list, waits until its handle is
// free and destroys it. Runs on the thread that owns the row object.
void DestroyRowObject(cthoa* object);

// Case-insensitive ASCII comparison and upper-casing.
bool SameText(const std::string& a, const std::string& b);
std::string UpperCase(std::string text);

}  // namespace internal
}  // namespace hoa
