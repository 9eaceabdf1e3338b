// Collector of the CATCLIENT table: its data source is not in this build yet.
#include "collectors/kx3e7agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(catclient)
