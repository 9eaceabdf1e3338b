// Binding of the CATCTREND table: registration, manager, row object and row record.
#include "collectors/kx3e8agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catctrend)
