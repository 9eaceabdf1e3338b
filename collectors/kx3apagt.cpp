// Collector of the PCYAGTPROP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3apagt.h"

KX3_DATA_COLLECTOR(pcyagtprop)
