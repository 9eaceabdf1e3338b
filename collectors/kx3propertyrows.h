// Property collectors turn row 0 of their Java result into a fixed set of
// rows, one per property order: each row carries a property code in PROPERTY
// and the property's value as text in VALUE. What differs from collector to
// collector is the table of orders.
#pragma once

#include <cstdint>

#include "ras1.h"

class SimpleJNI;

// Where the value of one property order comes from.
struct kx3_property_order {
    enum Source : uint8_t {
        Text,     // getElementString of result row 0, column
        Key,      // the collector's key number column
        Integer,  // getElementInt of result row 0, column, in "%d"
        Count,    // like Integer, but -1 ("no data") gives an empty value; traced
    };
    int32_t code;  // PROPERTY: 0 group name, 1 status, 2 agents available, 3 total
                   // policies, 4 violating policies, 5 performance violations,
                   // 6 availability violations, 20 policy name, 21 number of
                   // agents, 22 policy type, 90 agent name, 91 transaction name
    Source source;
    uint16_t column;           // result column, or the key's number (Key)
    const char* countMessage;  // Count: traced with the value at per-row level
};

namespace kx3propertyrows {

// A property collector's setValue: sets PROPERTY and VALUE (valueWidth bytes)
// of one record for the order, from row 0 of the bridge's current result or
// from keys. An order outside the table is traced as "Error: Invalid order %d"
// and leaves the record unchanged. epb is the collector's "setValue" trace
// point. 1 when the record was set, else 0.
int SetValue(const kx3_property_order* orders, int numOrders, int order, int32_t* property, char* value,
             unsigned valueWidth, SimpleJNI& bridge, const char* const* keys, RAS1_EPB& epb);

}  // namespace kx3propertyrows
