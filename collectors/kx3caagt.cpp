// Collector of the CATTYPE table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3caagt.h"

KX3_DATA_COLLECTOR(cattype)
