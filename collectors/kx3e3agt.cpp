// Collector of the CATTRAN table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3e3agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(cattran)
