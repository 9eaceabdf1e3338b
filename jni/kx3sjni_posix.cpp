// The bridge's platform part on Linux (loadDll is in kx3sjni.cpp).
#include <dlfcn.h>

#include "jni/kx3sjni_platform.h"

namespace kx3jni {

const char kDirectorySeparator[] = "/";
const char kClassPathSeparator[] = ":";

std::vector<std::string> platformOptions() { return {}; }

void* libraryEntry(void* library, const char* name) { return dlsym(library, name); }

void releaseLibrary(void* library) { dlclose(library); }

void afterVirtualMachineStarted() {}

}  // namespace kx3jni
