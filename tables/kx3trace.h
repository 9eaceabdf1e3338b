// What the binding's and the collectors' trace points are registered with.
#pragma once

#include "base/kx3build.h"
#include "ras1.h"

// The build-information function every trace point names, so that the trace
// can report the build that wrote it.
#define KX3_TRACE_BUILD ctbld00
