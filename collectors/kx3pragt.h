// Collector of the PROPERTIES table: the agent's own properties as 25 rows of
// property code and value.
#pragma once

#include <cstddef>

#include "collectors/kx3collector.h"

KX3_DECLARE_COLLECTOR(properties)

namespace kx3properties {

constexpr int kNumProperties = 25;
// The property codes in row order; a row's PROPORDER is its index here.
extern const int kPropertyList[kNumProperties];

// The key of the message that describes the link to the management server:
// "KX31030I" without valid statistics of the log worker, else by its error
// count and mean response time in seconds.
const char* LinkMessageKey(bool statisticsValid, int errorCt, double avgResponseTime);

// The host address without the network mask: the text before the first
// "<NM>", or the whole text when it holds none or begins with it; empty for
// null. Written terminated into out, cut to size - 1 bytes.
void AddressWithoutMask(const char* address, char* out, size_t size);

}  // namespace kx3properties
