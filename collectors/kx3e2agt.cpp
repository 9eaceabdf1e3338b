// Collector of the CATATREND table: its data source is not in this build yet.
#include "collectors/kx3e2agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(catatrend)
