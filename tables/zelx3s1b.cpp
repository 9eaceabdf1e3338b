// Binding of the WRMAPPREQ table: registration, manager, row object and row record.
#include "collectors/kx3s1agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmappreq)
