// Collector of the WRMWORST table: its data source is not in this build yet.
#include "collectors/kx3wwagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(wrmworst)
