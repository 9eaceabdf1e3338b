// Binding of the PCYAGTOTOT table: registration, manager, row object and row record.
#include "collectors/kx3aoagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtotot)
