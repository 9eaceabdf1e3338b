// The bridge's platform part on Windows: loadDll looks for jvm.dll under the
// Java home and puts its directory on PATH; the library is a DLL.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "jni/kx3sjni.h"
#include "jni/kx3sjni_platform.h"
#include "jni/kx3sjnitrace.h"

namespace kx3jni {

const char kDirectorySeparator[] = "\\";
const char kClassPathSeparator[] = ";";

std::vector<std::string> platformOptions() { return {"-Xrs"}; }

void* libraryEntry(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void releaseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

namespace {
PHANDLER_ROUTINE consoleHandler = nullptr;
}  // namespace

void setConsoleHandler(PHANDLER_ROUTINE handler) { consoleHandler = handler; }

void afterVirtualMachineStarted() {
    if (consoleHandler != nullptr) SetConsoleCtrlHandler(consoleHandler, TRUE);
}

}  // namespace kx3jni

namespace {

// Where jvm.dll may lie below the Java home. The first three are the old
// runtimes' places; a current JDK has no jre folder and keeps it in
// bin\server (or bin\client).
const char* const kJvmDirectories[] = {
    "\\jre\\bin\\classic\\", "\\jre\\bin\\client\\", "\\jre\\bin\\jrockit\\", "\\bin\\server\\", "\\bin\\client\\",
};

// The PATH assignment last put into the environment; the runtime keeps its
// own copy, this one is replaced on the next call.
char* g_pathAssignment = nullptr;

bool isFile(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void* SimpleJNI::loadDll(const char* javaHome) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "loadDll", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    const std::string home = javaHome != nullptr ? javaHome : "C:\\Progra~1\\Stelmar\\AppServer\\java";
    const char* path = std::getenv("PATH");
    std::string assignment = std::string("PATH=") + (path != nullptr ? path : ".") + ";";
    std::string candidate;
    for (const char* directory : kJvmDirectories) {
        candidate = home + directory + "jvm.dll";
        if (isFile(candidate)) {
            assignment += home + directory + ";";
            break;
        }
        KX3_TRACE_DETAIL("libjvm not found at %s", candidate.c_str());
    }
    assignment += home + "\\jre\\bin";

    bool pathSet = false;
    char* copy = _strdup(assignment.c_str());
    if (copy != nullptr && _putenv(copy) == 0) {
        std::free(g_pathAssignment);
        g_pathAssignment = copy;
        pathSet = true;
    } else {
        std::free(copy);
    }

    KX3_TRACE_DETAIL("Loading %s", candidate.c_str());
    HMODULE library = LoadLibraryA(candidate.c_str());
    if (library == nullptr) {
        KX3_TRACE_DETAIL("Cannot initialize Java environemnt");
        if (pathSet) {
            KX3_TRACE_DETAIL("Library path %s set to %s", "PATH", g_pathAssignment);
        } else {
            KX3_TRACE_ERROR("Error: Library path %s was not set", "PATH");
        }
        KX3_TRACE_ERROR("Quarvis Agent exiting ...");
        std::exit(1);
    }
    return library;
}
