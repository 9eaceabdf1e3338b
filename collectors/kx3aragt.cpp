// Collector of the WRMATREND table: its data source is not in this build yet.
#include "collectors/kx3aragt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmatrend)
