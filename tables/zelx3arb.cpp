// Binding of the WRMATREND table: registration, manager, row object and row record.
#include "collectors/kx3aragt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmatrend)
