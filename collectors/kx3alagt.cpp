// Collector of the PCYAGTILST table: its data source is not in this build yet.
#include "collectors/kx3alagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(pcyagtilst)
