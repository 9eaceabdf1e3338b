// Binding of the PCYPROP table: registration, manager, row object and row record.
#include "collectors/kx3ppagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyprop)
