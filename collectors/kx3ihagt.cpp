// Collector of the PCYAGTITOH table: its data source is not in this build yet.
#include "collectors/kx3ihagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtitoh)
