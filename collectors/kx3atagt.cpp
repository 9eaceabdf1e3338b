// Collector of the PCYAGTITOP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3atagt.h"

KX3_DATA_COLLECTOR(pcyagtitop)
