// Collector of the WRMTRAN table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3wtagt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmtran)
