// Collector of the WRMSTREND table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3s6agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmstrend)
