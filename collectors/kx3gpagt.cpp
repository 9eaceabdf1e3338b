// Collector of the PCYGRPPROP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3gpagt.h"

KX3_DATA_COLLECTOR(pcygrpprop)
