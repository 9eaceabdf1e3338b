// Collector of the CATAPP table: its data source is not in this build yet.
#include "collectors/kx3e1agt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(catapp)
