// Collector of the PCYAGTAGTP table: its data source is not in this build yet.
#include "collectors/kx3agagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtagtp)
