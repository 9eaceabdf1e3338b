// Binding of the WRMARTREND table: registration, manager, row object and row record.
#include "collectors/kx3s2agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmartrend)
