// Collector of the PCYAGTITOP table: its data source is not in this build yet.
#include "collectors/kx3atagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtitop)
