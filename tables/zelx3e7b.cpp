// Binding of the CATCLIENT table: registration, manager, row object and row record.
#include "collectors/kx3e7agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catclient)
