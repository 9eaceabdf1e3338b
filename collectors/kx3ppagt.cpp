// Collector of the PCYPROP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3ppagt.h"

KX3_DATA_COLLECTOR(pcyprop)
