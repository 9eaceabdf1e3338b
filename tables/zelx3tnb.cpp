// Binding of the TRANNAME table: registration, manager, row object and row record.
#include "collectors/kx3tnagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(tranname)
