// Collector of the WRMCTREND table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(wrmctrend)
