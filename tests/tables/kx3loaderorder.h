// Test helper: the 38 table initialisers in the order in which the agent's
// loader calls them.
#pragma once

#include "tables/kx3tables.h"

inline constexpr int (*kLoaderOrder[])() = {
    kx3_pcyagtagtp_init, kx3_pcyagtilst_init, kx3_pcyagtotot_init, kx3_pcyagtprop_init, kx3_pcyagtstat_init,
    kx3_pcyagtitop_init, kx3_pcygrpprop_init, kx3_pcygrpstat_init, kx3_messagelog_init, kx3_pcyprop_init,
    kx3_properties_init, kx3_pcystatus_init,  kx3_cattype_init,    kx3_pcyagtotoh_init, kx3_pcyagtitoh_init,
    kx3_tranname_init,   kx3_tranprop_init,   kx3_wrmapp_init,     kx3_wrmatrend_init,  kx3_wrmtran_init,
    kx3_wrmttrend_init,  kx3_wrmworst_init,   kx3_wrmappreq_init,  kx3_wrmartrend_init, kx3_wrmtranreq_init,
    kx3_wrmtrtrend_init, kx3_wrmserver_init,  kx3_wrmstrend_init,  kx3_wrmclient_init,  kx3_wrmctrend_init,
    kx3_catapp_init,     kx3_catatrend_init,  kx3_cattran_init,    kx3_catttrend_init,  kx3_catserver_init,
    kx3_catstrend_init,  kx3_catclient_init,  kx3_catctrend_init,
};

// Registers every table with the framework; the statuses, in order.
inline std::vector<int> RegisterAllTables() {
    std::vector<int> statuses;
    for (auto init : kLoaderOrder) statuses.push_back(init());
    return statuses;
}
