// Collector of the WRMSERVER table: its data source is not in this build yet.
#include "collectors/kx3s5agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmserver)
