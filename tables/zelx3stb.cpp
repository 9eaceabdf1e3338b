// Binding of the PCYSTATUS table: registration, manager, row object and row record.
#include "collectors/kx3stagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcystatus)
