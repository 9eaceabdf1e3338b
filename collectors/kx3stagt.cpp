// Collector of the PCYSTATUS table: its data source is not in this build yet.
#include "collectors/kx3stagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcystatus)
