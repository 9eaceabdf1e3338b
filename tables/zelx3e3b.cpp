// Binding of the CATTRAN table: registration, manager, row object and row record.
#include "collectors/kx3e3agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(cattran)
