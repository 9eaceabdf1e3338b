// Collector of the WRMSERVER table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(wrmserver)
