// Collector of the CATTTREND table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(catttrend)
