// Collector of the PCYAGTILST table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3alagt.h"

KX3_DATA_COLLECTOR(pcyagtilst)
