// Collector of the WRMATREND table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3aragt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmatrend)
