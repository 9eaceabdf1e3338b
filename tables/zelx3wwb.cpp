// Binding of the WRMWORST table: registration, manager, row object and row record.
#include "collectors/kx3wwagt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmworst)
