// Binding of the TRANPROP table: registration, manager, row object and row record.
#include "collectors/kx3tpagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(tranprop)
