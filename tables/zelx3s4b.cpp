// Binding of the WRMTRTREND table: registration, manager, row object and row record.
#include "collectors/kx3s4agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmtrtrend)
