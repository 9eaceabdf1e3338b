// Binding of the WRMCTREND table: registration, manager, row object and row record.
#include "collectors/kx3c2agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmctrend)
