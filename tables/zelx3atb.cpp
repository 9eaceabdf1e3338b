// Binding of the PCYAGTITOP table: registration, manager, row object and row record.
#include "collectors/kx3atagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtitop)
