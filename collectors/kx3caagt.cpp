// Collector of the CATTYPE table: its data source is not in this build yet.
#include "collectors/kx3caagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(cattype)
