// Collector of the MESSAGELOG table: its data source is not in this build yet.
#include "collectors/kx3mlagt.h"
#include "collectors/kx3nocollector.h"

KX3_NO_COLLECTOR(messagelog)
