// The agent's spine: start-up in order, the hand-over to the framework and
// the registration of every table when the framework asks for it.
#include "agent/kx3main.h"

#include <cstdlib>

#include "agent/kx3build.h"
#include "agent/kx3metrics.h"
#include "agent/kx3startup.h"
#include "hoa.h"
#include "jni/kx3sjni.h"
#include "ras1.h"
#include "tables/kx3tables.h"

const char* const kx3_affinities[3] = {
    "0000000000010000000000000000000000000000000",
    "0000000000000000000000000000000002000000000",
    "AFF_FEAT_INTERNATIONALIZATION",
};

namespace {

// The tables in the order they register. A table whose initialiser fails
// is simply not served; the others still are.
int (*const kTableInitialisers[])() = {
    kx3_pcyagtagtp_init, kx3_pcyagtilst_init, kx3_pcyagtotot_init, kx3_pcyagtprop_init, kx3_pcyagtstat_init,
    kx3_pcyagtitop_init, kx3_pcygrpprop_init, kx3_pcygrpstat_init, kx3_messagelog_init, kx3_pcyprop_init,
    kx3_properties_init, kx3_pcystatus_init,  kx3_cattype_init,    kx3_pcyagtotoh_init, kx3_pcyagtitoh_init,
    kx3_tranname_init,   kx3_tranprop_init,   kx3_wrmapp_init,     kx3_wrmatrend_init,  kx3_wrmtran_init,
    kx3_wrmttrend_init,  kx3_wrmworst_init,   kx3_wrmappreq_init,  kx3_wrmartrend_init, kx3_wrmtranreq_init,
    kx3_wrmtrtrend_init, kx3_wrmserver_init,  kx3_wrmstrend_init,  kx3_wrmclient_init,  kx3_wrmctrend_init,
    kx3_catapp_init,     kx3_catatrend_init,  kx3_cattran_init,    kx3_catttrend_init,  kx3_catserver_init,
    kx3_catstrend_init,  kx3_catclient_init,  kx3_catctrend_init,
};
static_assert(sizeof kTableInitialisers / sizeof kTableInitialisers[0] == 38, "the agent serves 38 tables");

}  // namespace

int LoadAgents() {
    static RAS1_EPB epb("kx3main", "LoadAgents", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    for (const char* affinity : kx3_affinities) HOA_SetAffinity(affinity);
    for (auto initialise : kTableInitialisers) initialise();
    kx3_RegisterMetrics();

    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, 0);
    return 0;
}

int CtMain(int argc, char** argv) {
    static RAS1_EPB epb("kx3main", "CtMain", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);

    // Registered first, so that it also runs on the fatal exits of start-up,
    // before any virtual machine exists.
    std::atexit(SimpleJNI::unloadVM);

    prepareMsgFileName();
    prepareHistFileName();
    prepare_startup(argc, argv);

    int status = zelmain(argc, argv);

    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, status);
    return status;
}
