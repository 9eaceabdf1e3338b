// Collector of the WRMCTREND table: its data source is not in this build yet.
#include "collectors/kx3c2agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmctrend)
