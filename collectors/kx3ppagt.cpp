// Collector of the PCYPROP table: its data source is not in this build yet.
#include "collectors/kx3ppagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyprop)
