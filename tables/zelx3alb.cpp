// Binding of the PCYAGTILST table: registration, manager, row object and row record.
#include "collectors/kx3alagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtilst)
