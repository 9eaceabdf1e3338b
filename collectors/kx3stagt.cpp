// Collector of the PCYSTATUS table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3stagt.h"

KX3_DATA_COLLECTOR(pcystatus)
