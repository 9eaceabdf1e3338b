// The identity step of start-up, seen from an exit handler of a start-up
// that then fails on its environment: product code, version text, subsystem
// id, node type, host name and the blank-padded system name are all set
// before the environment is read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "hoa.h"
#include "host1.h"

namespace {

// Writes "identity ok" to standard error, or what is wrong.
void ReportIdentity() {
    std::string wrong;
    auto check = [&wrong](bool ok, const std::string& what) {
        if (!ok) wrong += " " + what;
    };
    check(std::string(kx3_product_code) == "X3", "product code <" + std::string(kx3_product_code) + ">");
    const std::string version(kx3_product_ver, strnlen(kx3_product_ver, sizeof kx3_product_ver));
    check(std::regex_match(version, std::regex("[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}")), "version <" + version + ">");
    check(hoa::SubsystemId() == "Primary", "subsystem <" + hoa::SubsystemId() + ">");
    check(hoa::NodeType() == "X3", "node type <" + hoa::NodeType() + ">");

    struct utsname system;
    char agent[sizeof kx3_agent_name] = {};
    if (uname(&system) == 0) kx3AgentNameFromNodeName(system.nodename, agent, sizeof agent);
    check(hoa::Hostname() == agent && std::string(kx3_agent_name) == agent, "host name <" + hoa::Hostname() + ">");

    // The system name is the local host's name in a blank-filled field.
    char expected[sizeof kx3_system_name];
    std::memset(expected, ' ', sizeof expected);
    DetermineLocalHost(expected, sizeof expected);
    check(std::memcmp(expected, kx3_system_name, sizeof expected) == 0, "system name");
    const std::string name(kx3_system_name, strnlen(kx3_system_name, sizeof kx3_system_name));
    check(!name.empty(), "system name empty");
    if (name.size() + 1 < sizeof kx3_system_name)
        check(std::string(kx3_system_name + name.size() + 1, sizeof kx3_system_name - name.size() - 1) ==
                  std::string(sizeof kx3_system_name - name.size() - 1, ' '),
              "system name not blank-padded");
    std::fprintf(stderr, "identity%s\n", wrong.empty() ? " ok" : (" wrong:" + wrong).c_str());
}

TEST(IdentityDeathTest, IsSetBeforeTheEnvironmentIsRead) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // No Java home: start-up ends with status 1 after the identity step.
            unsetenv("KX3_JAVA_HOME");
            unsetenv("JAVA_HOME");
            unsetenv("KX3_CLASSPATH");
            std::memset(kx3_system_name, 'x', sizeof kx3_system_name);
            std::atexit(ReportIdentity);
            prepare_startup(0, nullptr);
            std::exit(7);  // not reached: start-up must have failed
        },
        ::testing::ExitedWithCode(1), "identity ok");
}

}  // namespace
