// Binding of the CATSERVER table: registration, manager, row object and row record.
#include "collectors/kx3e5agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catserver)
