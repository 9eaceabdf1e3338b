// Binding of the MESSAGELOG table: registration, manager, row object and row record.
#include "collectors/kx3mlagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(messagelog)
