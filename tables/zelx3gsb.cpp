// Binding of the PCYGRPSTAT table: registration, manager, row object and row record.
#include "collectors/kx3gsagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcygrpstat)
