// Collector of the PCYAGTAGTP table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(pcyagtagtp)
