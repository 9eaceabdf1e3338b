// The agent's settings as the tests that run a Java virtual machine give
// them: the build's Java home, a test class path, a message file of the
// test's own, and a login and key store whose values the Java side records.
#pragma once

#include <cstddef>
#include <string>

// Values the settings are given, to be found again in the calls.
namespace testsettings {
constexpr const char* kLogin = "tester";
constexpr const char* kPassword = "login-secret";
constexpr const char* kKeyStore = "/keys/agent.jks";
constexpr const char* kKeyStorePassword = "store-secret";
// The setupDB call the collector tests' settings give, as the Java side
// records it.
constexpr const char* kSetupDB =
    "setupDB /hist/instagg.dat /hist/aggragg.dat DB2 dbhost 50000 KX3DB dbuser db-secret 12 15";
}  // namespace testsettings

// Copies text into a setting field, terminated, cut to fit.
void SetSetting(char* field, size_t size, const std::string& text);
template <size_t N>
void SetSetting(char (&field)[N], const std::string& text) {
    SetSetting(field, N, text);
}

// The Java home, class path, message file, login and key store settings; no
// JDBC path and no server URL (the log worker then has no server to reach).
void SetTestSettings(const std::string& classPathDir, const std::string& msgFileName);

// SetTestSettings, and KX3_LIBJVM pointed at the build's virtual machine
// library, the one whose Java home the settings name.
void UseTestSettings(const std::string& classPathDir, const std::string& msgFileName);
