// Collector of the PCYAGTOTOH table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3ahagt.h"

KX3_DATA_COLLECTOR(pcyagtotoh)
