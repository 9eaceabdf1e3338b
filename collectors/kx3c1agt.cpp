// Collector of the WRMCLIENT table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3c1agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmclient)
