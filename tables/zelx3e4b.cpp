// Binding of the CATTTREND table: registration, manager, row object and row record.
#include "collectors/kx3e4agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catttrend)
