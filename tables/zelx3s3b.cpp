// Binding of the WRMTRANREQ table: registration, manager, row object and row record.
#include "collectors/kx3s3agt.h"
#include "tables/kx3binding.h"

KX3_BIND_TABLE(wrmtranreq)
