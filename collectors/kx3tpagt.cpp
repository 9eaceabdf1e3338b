// Collector of the TRANPROP table: its data source is not in this build yet.
#include "collectors/kx3tpagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(tranprop)
