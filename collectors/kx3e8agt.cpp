// Collector of the CATCTREND table: its data source is not in this build yet.
#include "collectors/kx3e8agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(catctrend)
