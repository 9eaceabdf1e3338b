// Collector of the PCYAGTSTAT table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3asagt.h"

KX3_DATA_COLLECTOR(pcyagtstat)
