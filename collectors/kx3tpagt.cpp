// Collector of the TRANPROP table: the collector frame with the table's entry
// in kx3data.def.
#include "collectors/kx3tpagt.h"

KX3_DATA_COLLECTOR(tranprop)
