// Binding of the WRMCLIENT table: registration, manager, row object and row record.
#include "collectors/kx3c1agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmclient)
