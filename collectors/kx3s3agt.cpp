// Collector of the WRMTRANREQ table: the collector frame with the table's Java
// class and mapping (kx3family.def).
#include "collectors/kx3s3agt.h"
#include "collectors/kx3family.h"

KX3_FAMILY_COLLECTOR(wrmtranreq)
