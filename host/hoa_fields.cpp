// Fields of row records as the console and the HTTP face show them.
#include "hoa_fields.h"

#include <cstdio>
#include <cstring>

namespace hoa {

// A text field as shown: up to its width or first zero byte, without trailing blanks.
std::string FieldText(const char* row, const ColumnInfo& column) {
    const char* field = row + column.offset;
    size_t length = 0;
    while (length < column.length && field[length] != '\0') ++length;
    while (length > 0 && field[length - 1] == ' ') --length;
    return std::string(field, length);
}

bool FieldFits(const ColumnInfo& column, int rowLength) {
    return rowLength > 0 && column.offset + column.length <= rowLength;
}

int32_t FieldInteger(const char* row, const ColumnInfo& column) {
    int32_t value = 0;
    std::memcpy(&value, row + column.offset, sizeof value);
    return value;
}

// Length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8Length(const std::string& text, size_t i) {
    auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = at(i);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

// JSON string contents; bytes that are not UTF-8 are taken as Latin-1.
std::string JsonText(const std::string& text) {
    std::string out;
    char hex[8];
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\b') out += "\\b";
        else if (c == '\f') out += "\\f";
        else if (c < 0x20 || c == 0x7F) {
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (size_t length = Utf8Length(text, i)) {
            out.append(text, i, length);
            i += length;
            continue;
        } else {
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        }
        ++i;
    }
    return out;
}

}  // namespace hoa
