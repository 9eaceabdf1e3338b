// Collector of the WRMATREND table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(wrmatrend)
