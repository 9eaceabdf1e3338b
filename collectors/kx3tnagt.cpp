// Collector of the TRANNAME table: its data source is not in this build yet.
#include "collectors/kx3tnagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(tranname)
