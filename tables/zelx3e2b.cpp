// Binding of the CATATREND table: registration, manager, row object and row record.
#include "collectors/kx3e2agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catatrend)
