// Binding of the CATTYPE table: registration, manager, row object and row record.
#include "collectors/kx3caagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(cattype)
