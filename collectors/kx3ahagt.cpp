// Collector of the PCYAGTOTOH table: its data source is not in this build yet.
#include "collectors/kx3ahagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtotoh)
