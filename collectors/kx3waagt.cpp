// Collector of the WRMAPP table: its data source is not in this build yet.
#include "collectors/kx3waagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmapp)
