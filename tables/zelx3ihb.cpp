// Binding of the PCYAGTITOH table: registration, manager, row object and row record.
#include "collectors/kx3ihagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtitoh)
