// Collector of the WRMSTREND table: its data source is not in this build yet.
#include "collectors/kx3s6agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmstrend)
