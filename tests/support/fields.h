// Fixed-width fields as a row record holds them.
#pragma once

#include <cstddef>
#include <string>

// A text as a field of width bytes holds it: cut at width, blank-padded.
inline std::string Padded(const std::string& text, size_t width) {
    std::string field = text.substr(0, width);
    field.resize(width, ' ');
    return field;
}
