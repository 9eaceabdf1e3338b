// Collector of the CATTYPE table, declared with the other data collectors
// from its entry in kx3data.def.
#pragma once

#include "collectors/kx3data.h"
