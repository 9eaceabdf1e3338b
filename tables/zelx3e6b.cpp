// Binding of the CATSTREND table: registration, manager, row object and row record.
#include "collectors/kx3e6agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catstrend)
