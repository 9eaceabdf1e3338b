// Collector of the PROPERTIES table: its data source is not in this build yet.
#include "collectors/kx3pragt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(properties)
