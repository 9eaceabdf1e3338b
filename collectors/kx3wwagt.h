// Collector of the WRMWORST table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(wrmworst)
