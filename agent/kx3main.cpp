// The agent's spine: start-up in order, the hand-over to the framework and
// the registration of every table when the framework asks for it.
#include "agent/kx3main.h"

#include <cstdlib>

#include "base/kx3build.h"
#include "agent/kx3metrics.h"
#include "agent/kx3startup.h"
#include "collectors/kx3collectors.h"
#include "hoa.h"
#include "jni/kx3sjni.h"
#include "ras1.h"
#include "ras1_flow.h"
#include "tables/kx3tables.h"

const char* const kx3_affinities[3] = {
    "0000000000010000000000000000000000000000000",
    "0000000000000000000000000000000002000000000",
    "AFF_FEAT_INTERNATIONALIZATION",
};

namespace {

// The tables in the order they register: the catalogue's. A table whose
// initialiser fails is simply not served; the others still are.
int (*const kTableInitialisers[])() = {
#define KX3_TABLE(t, TABLE, cc, version, date) kx3_##t##_init,
#include "tables/kx3catalogue.def"
};

}  // namespace

int LoadAgents() {
    static RAS1_EPB epb("kx3main", "LoadAgents", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    for (const char* affinity : kx3_affinities) HOA_SetAffinity(affinity);
    kx3_ConnectCollectors();
    for (auto initialise : kTableInitialisers) initialise();
    kx3RegisterMetrics();

    return flow.Return(0);
}

int CtMain(int argc, char** argv) {
    static RAS1_EPB epb("kx3main", "CtMain", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Registered first, so that it also runs on the fatal exits of start-up,
    // before any virtual machine exists.
    std::atexit(SimpleJNI::unloadVM);

    prepareMsgFileName();
    prepareHistFileName();
    prepare_startup(argc, argv);

    int status = zelmain(argc, argv);

    return flow.Return(status);
}
