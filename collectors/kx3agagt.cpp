// Collector of the PCYAGTAGTP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3agagt.h"

KX3_DATA_COLLECTOR(pcyagtagtp)
