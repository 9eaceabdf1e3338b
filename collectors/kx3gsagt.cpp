// Collector of the PCYGRPSTAT table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3gsagt.h"

KX3_DATA_COLLECTOR(pcygrpstat)
