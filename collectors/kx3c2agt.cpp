// Collector of the WRMCTREND table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3c2agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmctrend)
