// Binding of the WRMAPP table: registration, manager, row object and row record.
#include "collectors/kx3waagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmapp)
