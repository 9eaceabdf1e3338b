// Binding of the WRMSERVER table: registration, manager, row object and row record.
#include "collectors/kx3s5agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmserver)
