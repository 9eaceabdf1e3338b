// Collector of the CATTRAN table.
#pragma once

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(cattran)
