// Collector of the PCYAGTOTOT table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3aoagt.h"

KX3_DATA_COLLECTOR(pcyagtotot)
