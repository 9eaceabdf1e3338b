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

namespace {

template <size_t N>
void Set(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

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
    Set(KX3_JavaHome, KX3_TEST_JAVA_HOME);
    Set(KX3_CLASSPATH, argv[1]);
    Set(KX3_JDBCPath, "");
    Set(KX3_MsgFileName, argv[2]);
    Set(KX3_OSTR_URL, argv[3]);
    Set(KX3_LoginName, "tester");
    Set(KX3_Password, "login-secret");
    Set(KX3_keyStoreFileName, "");
    Set(KX3_keyStoreFilePwd, "store-secret");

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
