// Collector of the PCYGRPPROP table: its data source is not in this build yet.
#include "collectors/kx3gpagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcygrpprop)
