// Every collector kx3_<t>_agent: the data collectors and the WRM and CAT
// family, declared from their .def files, and the two that are code of their
// own (MESSAGELOG, PROPERTIES).
#pragma once

#include "collectors/kx3data.h"
#include "collectors/kx3family.h"
#include "collectors/kx3mlagt.h"
#include "collectors/kx3pragt.h"

// Connects every table of the catalogue to its collector: the table's
// manager makes its row objects with it. Called before the tables are
// registered; calling it again changes nothing.
void kx3_ConnectCollectors();
