// Binding of the PCYAGTAGTP table: registration, manager, row object and row record.
#include "collectors/kx3agagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcyagtagtp)
