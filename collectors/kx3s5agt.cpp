// Collector of the WRMSERVER table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3s5agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmserver)
