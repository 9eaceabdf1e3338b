// Binding of the WRMSTREND table: registration, manager, row object and row record.
#include "collectors/kx3s6agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmstrend)
