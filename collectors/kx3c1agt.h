// Collector of the WRMCLIENT table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(wrmclient)
