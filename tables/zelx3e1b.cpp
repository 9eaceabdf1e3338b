// Binding of the CATAPP table: registration, manager, row object and row record.
#include "collectors/kx3e1agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(catapp)
