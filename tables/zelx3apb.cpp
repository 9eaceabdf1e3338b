// Binding of the PCYAGTPROP table: registration, manager, row object and row record.
#include "collectors/kx3apagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtprop)
