// Binding of the PCYAGTOTOH table: registration, manager, row object and row record.
#include "collectors/kx3ahagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtotoh)
