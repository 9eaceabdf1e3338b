// Collector of the TRANNAME table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3tnagt.h"

KX3_DATA_COLLECTOR(tranname)
