// Collector of the CATSERVER table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(catserver)
