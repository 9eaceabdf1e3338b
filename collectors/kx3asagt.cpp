// Collector of the PCYAGTSTAT table: its data source is not in this build yet.
#include "collectors/kx3asagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtstat)
