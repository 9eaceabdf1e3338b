// Start-up as the agent does it, for the start-up tests: the exit handler,
// the settings, SimpleJNI::loadVM on the main thread, then one optional
// action. Prints "started" once the virtual machine runs.
//
//   kx3_jni_startup_driver <class path dir> <message file> <server URL> [action]
//   actions: property <name> | message <key> | await-record
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "base/kx3settings.h"
#include "jni/kx3sjni.h"
#include "kx3testsettings.h"

namespace {

// Waits up to ten seconds for the log worker's first record and prints it.
int AwaitRecord(const char* msgFile) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream in(msgFile);
        std::string line;
        if (std::getline(in, line) && !in.eof()) {
            std::printf("%s\n", line.c_str());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::printf("no record\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <class path dir> <message file> <server URL> [action]\n", argv[0]);
        return 2;
    }
    std::atexit(SimpleJNI::unloadVM);
    SetTestSettings(argv[1], argv[2]);
    SetSetting(KX3_OSTR_URL, argv[3]);
    SetSetting(KX3_keyStoreFileName, "");

    SimpleJNI::loadVM();
    std::printf("started\n");
    std::fflush(stdout);

    std::string action = argc > 4 ? argv[4] : "";
    SimpleJNI* bridge = SimpleJNI::getThreadInstance();
    if (action == "property" && argc > 5) return bridge->printJavaSystemProperty(argv[5]);
    if (action == "message" && argc > 5) {
        char text[1024] = {};
        int ok = bridge->getMessageText(argv[5], text);
        std::printf("%s\n", text);
        return ok ? 0 : 3;
    }
    if (action == "await-record") return AwaitRecord(argv[2]);
    return 0;
}
