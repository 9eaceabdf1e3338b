// Binding of the PCYGRPPROP table: registration, manager, row object and row record.
#include "collectors/kx3gpagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(pcygrpprop)
