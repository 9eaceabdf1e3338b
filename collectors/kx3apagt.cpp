// Collector of the PCYAGTPROP table: its data source is not in this build yet.
#include "collectors/kx3apagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtprop)
