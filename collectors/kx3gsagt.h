// Collector of the PCYGRPSTAT table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(pcygrpstat)
