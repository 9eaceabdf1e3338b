// Collector of the PCYAGTOTOT table: its data source is not in this build yet.
#include "collectors/kx3aoagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtotot)
