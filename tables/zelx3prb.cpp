// Binding of the PROPERTIES table: registration, manager, row object and row record.
#include "collectors/kx3pragt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(properties)
