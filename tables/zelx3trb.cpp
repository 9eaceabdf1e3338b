// Binding of the WRMTTREND table: registration, manager, row object and row record.
#include "collectors/kx3tragt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmttrend)
