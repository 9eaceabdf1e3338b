// Collector of the PCYGRPSTAT table: its data source is not in this build yet.
#include "collectors/kx3gsagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcygrpstat)
