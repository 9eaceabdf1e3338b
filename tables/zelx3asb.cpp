// Binding of the PCYAGTSTAT table: registration, manager, row object and row record.
#include "collectors/kx3asagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtstat)
