// prepare_startup: the agent's identity, its environment and configuration
// file, then the Java virtual machine.
#include <cstdlib>
#include <cstring>

#include "base/kx3build.h"
#include "agent/kx3main.h"
#include "agent/kx3platform.h"
#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "hoa.h"
#include "host1.h"
#include "jni/kx3sjni.h"
#include "ras1.h"
#include "ras1_flow.h"

namespace {

// Fatal start-up conditions end the process through exit(), so that the
// exit handlers registered by CtMain run.
[[noreturn]] void endProcess() { std::exit(1); }

}  // namespace

void prepare_startup(int /*argc*/, char** /*argv*/) {
    static RAS1_EPB epb("kx3main", "prepare_startup", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Product identity and the table loader.
    std::strcpy(kx3_product_code, "X3");
    HOA_RegisterAgentLoader(LoadAgents);
    std::memset(kx3_product_ver, 0, sizeof kx3_product_ver);
    HOA_SetVersionUsingProduct("X3", kx3_product_ver, sizeof kx3_product_ver);
    HOA_SetSubsystemId("Primary");
    HOA_SetNodeType("X3");

    // Agent name from the node name; "$UNKNOWN$" when the system cannot say.
    std::memset(kx3_agent_name, 0, sizeof kx3_agent_name);
    std::strcpy(kx3_agent_name, "$UNKNOWN$");
    kx3AgentNameFromSystem(kx3_agent_name, sizeof kx3_agent_name);
    HOA_SetHostname(kx3_agent_name);

    std::memset(kx3_system_name, ' ', sizeof kx3_system_name);
    DetermineLocalHost(kx3_system_name, sizeof kx3_system_name);

    // Before anything is appended to the message file of this directory.
    if (!kx3LockWorkingDirectory()) endProcess();
    if (!kx3ReadEnvironment()) endProcess();
    kx3CheckKeyFile();
    if (!kx3ReadConfiguration()) endProcess();

    SimpleJNI::loadVM();
}
