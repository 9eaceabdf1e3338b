// Binding of the WRMTRAN table: registration, manager, row object and row record.
#include "collectors/kx3wtagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmtran)
