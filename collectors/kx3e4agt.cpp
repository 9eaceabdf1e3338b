// Collector of the CATTTREND table: its data source is not in this build yet.
#include "collectors/kx3e4agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(catttrend)
