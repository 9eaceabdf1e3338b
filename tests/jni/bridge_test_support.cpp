#include "bridge_test_support.h"

#include <cstdlib>
#include <cstring>

#include "base/kx3settings.h"

void SetSetting(char* field, size_t size, const std::string& text) {
    std::memset(field, 0, size);
    std::strncpy(field, text.c_str(), size - 1);
}

void UseTestSettings(const std::string& classPathDir, const std::string& msgFileName) {
    setenv("KX3_LIBJVM", KX3_LIBJVM_PATH, 1);
    SetSetting(KX3_JavaHome, KX3_TEST_JAVA_HOME);
    SetSetting(KX3_CLASSPATH, classPathDir);
    SetSetting(KX3_JDBCPath, "");
    SetSetting(KX3_MsgFileName, msgFileName);
    // No server to check: the log worker records that once and sends nothing.
    SetSetting(KX3_OSTR_URL, "");
    SetSetting(KX3_LoginName, "tester");
    SetSetting(KX3_Password, "login-secret");
    SetSetting(KX3_keyStoreFileName, "/keys/agent.jks");
    SetSetting(KX3_keyStoreFilePwd, "store-secret");
}

std::string Cell(SimpleJNI* bridge, int row, int column, int width) {
    std::string field(static_cast<size_t>(width), '\x7f');
    bridge->getElementString(&field[0], width, row, column);
    return field;
}

std::string TrimmedCell(SimpleJNI* bridge, int row, int column, int width) {
    std::string field = Cell(bridge, row, column, width);
    field.erase(field.find_last_not_of(' ') + 1);
    return field;
}

int BridgeTest::RunRequest(SimpleJNI* bridge, const std::string& name) {
    if (!bridge->setUpRequest(TestClass(name).c_str())) return -1;
    if (!bridge->makeRequest()) return -2;
    return bridge->getNumberRows();
}

int BridgeTest::LiveObjects(SimpleJNI* bridge, const char* kind) {
    if (!bridge->setUpRequest(TestClass("LivenessProbe").c_str())) return -1;
    if (!bridge->setFilters(kind, 0)) return -1;
    if (!bridge->makeRequest() || bridge->getNumberRows() != 1) return -1;
    int live = bridge->getElementInt(0, 0);
    bridge->cleardataList();
    return live;
}
