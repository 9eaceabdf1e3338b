// The bridge's platform part on Linux (loadDll is in kx3sjni.cpp).
#include <dlfcn.h>

#include "jni/kx3sjni_platform.h"

namespace kx3jni {

const char kDirectorySeparator[] = "/";
const char kClassPathSeparator[] = ":";

std::vector<std::string> PlatformOptions() { return {}; }

void* LibraryEntry(void* library, const char* name) { return dlsym(library, name); }

void ReleaseLibrary(void* library) { dlclose(library); }

void AfterVirtualMachineStarted() {}

}  // namespace kx3jni
