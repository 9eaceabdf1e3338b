// Collector of the WRMTTREND table: its data source is not in this build yet.
#include "collectors/kx3tragt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmttrend)
