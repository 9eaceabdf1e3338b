// setValue of the property collectors.
#include "collectors/kx3propertyrows.h"

#include <cstdio>

#include "jni/kx3sjni.h"
#include "util/kx3util.h"
#include "ras1_flow.h"

namespace kx3propertyrows {

// Looks up orders[order] and writes its code to *property and its value, padded to valueWidth
// bytes, into value; the bridge must already hold the request's result, since Text, Integer and
// Count read row 0 of it.
int SetValue(const kx3_property_order* orders, int numOrders, int order, int32_t* property, char* value,
             unsigned valueWidth, SimpleJNI& bridge, const char* const* keys, RAS1_EPB& epb) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Checked before orders is indexed, so a negative or too large order never reads outside the
    // table; property and value stay as they were.
    if (order < 0 || order >= numOrders) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: Invalid order %d", order);
        return 0;
    }

    const kx3_property_order& source = orders[order];
    *property = source.code;
    // Stays empty for a Count of -1, so VALUE is padded from an empty text.
    char text[16] = "";  // an int in "%d" and its terminator
    switch (source.source) {
        case kx3_property_order::Text:
            bridge.getElementString(value, static_cast<int>(valueWidth), 0, source.column);
            break;
        case kx3_property_order::Key: {
            // For Key orders column is a key number; a null entry, a key the request did not give,
            // is copied as an empty value.
            const char* key = keys[source.column];
            KX3_CopyPad(value, valueWidth, key != nullptr ? key : "");
            break;
        }
        case kx3_property_order::Integer:
            std::snprintf(text, sizeof text, "%d", bridge.getElementInt(0, source.column));
            KX3_CopyPad(value, valueWidth, text);
            break;
        case kx3_property_order::Count: {
            const int count = bridge.getElementInt(0, source.column);
            if (level & RAS1_LEVEL_ROW) RAS1_Printf(epb, __LINE__, source.countMessage, count);
            if (count != -1) std::snprintf(text, sizeof text, "%d", count);  // -1: no data, blanks
            if (level & RAS1_LEVEL_ROW) RAS1_Printf(epb, __LINE__, source.countMessage, count);
            KX3_CopyPad(value, valueWidth, text);
            break;
        }
    }

    return 1;
}

}  // namespace kx3propertyrows
