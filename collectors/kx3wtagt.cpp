// Collector of the WRMTRAN table: its data source is not in this build yet.
#include "collectors/kx3wtagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmtran)
