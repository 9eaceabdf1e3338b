/*
 * Fills the agent's fixed-size setting fields with the values that the Java-side tests expect. It
 * also names the virtual machine library through KX3_LIBJVM before those settings are applied.
 */
#include "kx3testsettings.h"

#include <cstdlib>
#include <cstring>

#include "base/kx3settings.h"

void SetSetting(char* field, size_t size, const std::string& text) {
    // Zeroing the whole field and copying at most size - 1 bytes keeps the last byte a terminator;
    // for example, size 4 and text abcdef store abc. size must be at least 1.
    std::memset(field, 0, size);
    std::strncpy(field, text.c_str(), size - 1);
}

void SetTestSettings(const std::string& classPathDir, const std::string& msgFileName) {
    SetSetting(KX3_JavaHome, KX3_TEST_JAVA_HOME);
    SetSetting(KX3_CLASSPATH, classPathDir);
    SetSetting(KX3_JDBCPath, "");
    SetSetting(KX3_MsgFileName, msgFileName);
    SetSetting(KX3_OSTR_URL, "");
    SetSetting(KX3_LoginName, testsettings::kLogin);
    SetSetting(KX3_Password, testsettings::kPassword);
    SetSetting(KX3_keyStoreFileName, testsettings::kKeyStore);
    SetSetting(KX3_keyStoreFilePwd, testsettings::kKeyStorePassword);
}

void UseTestSettings(const std::string& classPathDir, const std::string& msgFileName) {
    setenv("KX3_LIBJVM", KX3_TEST_LIBJVM, 1);
    SetTestSettings(classPathDir, msgFileName);
}
