// Collector of the PCYAGTITOH table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3ihagt.h"

KX3_DATA_COLLECTOR(pcyagtitoh)
