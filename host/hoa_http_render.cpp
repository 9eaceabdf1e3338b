// JSON and metrics text of the HTTP face.
#include "hoa_http_render.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "hoa_fields.h"

namespace hoa {
namespace http {
namespace {

// Time stamps are 16 characters that sort as the times they stand for; the
// row's own sampling time (sdate_time) is the same in every row.
constexpr uint16_t kTimeStampWidth = 16;

// Strips only spaces and tabs from both ends; an empty or all-blank text gives "", so " q=0.5\t"
// becomes "q=0.5".
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// ASCII only: bytes outside A to Z, non-ASCII bytes included, stay as they are.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// UTF-8 as it stands; other bytes taken as Latin-1.
std::string Utf8Text(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // ASCII bytes are copied, a sequence that Utf8Length accepts is copied whole, and any
        // other byte is taken as one Latin-1 character and written as two bytes.
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (size_t length = Utf8Length(text, i)) {
            out.append(text, i, length);
            i += length;
        } else {
            // For example, a lone 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) followed by 0xA9 (0x80 |
            // 0x29).
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

std::string Number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char text[40];
    // Whole values under 1e15 are written without fraction or exponent (3.0 gives "3"); others use
    // 17 significant digits so the text reads back as the same double (0.1 gives
    // "0.10000000000000001").
    if (value == std::floor(value) && std::fabs(value) < 1e15) std::snprintf(text, sizeof text, "%.0f", value);
    else std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Any type other than Counter is written as a gauge.
const char* TypeName(Family::Type type) { return type == Family::Counter ? "counter" : "gauge"; }

}  // namespace

std::string TablesJson(const std::vector<TableColumns>& tables) {
    std::string out = "[";
    for (size_t t = 0; t < tables.size(); ++t) {
        // A comma goes before every table but the first; the same pattern is used for columns
        // below.
        out += t ? ",{\"table\":\"" : "{\"table\":\"";
        out += JsonText(tables[t].table);
        out += "\",\"columns\":[";
        const std::vector<ColumnInfo>& columns = tables[t].columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            out += c ? ",{\"label\":\"" : "{\"label\":\"";
            // A column without a name is given the empty label; type is the numeric column type
            // code, not a name.
            out += JsonText(columns[c].name ? columns[c].name : "");
            out += "\",\"type\":" + std::to_string(columns[c].type);
            out += ",\"width\":" + std::to_string(columns[c].length) + "}";
        }
        out += "]}";
    }
    out += "]\n";
    return out;
}

std::string RowsJson(const std::string& table, const std::vector<ColumnInfo>& columns, const Sample& sample) {
    const size_t stride = sample.rowLength > 0 ? static_cast<size_t>(sample.rowLength) : 0;
    // Rows are used only when the buffer holds all count rows of rowLength bytes; otherwise the
    // answer has no rows at all. With rowLength 100, count 3 and 250 bytes, 250 / 100 = 2 < 3, so
    // "rows" is empty.
    const int count =
        stride && sample.count > 0 && sample.rows.size() / stride >= static_cast<size_t>(sample.count) ? sample.count : 0;
    std::string out = "{\"table\":\"" + JsonText(table) + "\",\"rows\":[";
    for (int r = 0; r < count; ++r) {
        const char* row = sample.rows.data() + static_cast<size_t>(r) * stride;
        out += r ? ",{" : "{";
        for (size_t c = 0; c < columns.size(); ++c) {
            const ColumnInfo& column = columns[c];
            if (c) out += ',';
            out += '"' + JsonText(column.name) + "\":";
            // A column that FieldFits rejects for this row length is null in every row instead of
            // being read.
            if (!FieldFits(column, sample.rowLength)) out += "null";
            else if (column.type == COLUMN_TYPE_INTEGER) out += std::to_string(FieldInteger(row, column));
            else out += '"' + JsonText(FieldText(row, column)) + '"';
        }
        out += '}';
    }
    out += "]}\n";
    return out;
}

std::string ErrorJson(const std::string& text) { return "{\"error\":\"" + JsonText(text) + "\"}\n"; }

MetricsFormat FormatFor(const std::string& accept) {
    double openMetrics = -1, other = -1;
    size_t start = 0;
    // The <= makes an empty header, and the text after a trailing comma, yield one empty item,
    // which is skipped below.
    while (start <= accept.size()) {
        size_t end = accept.find(',', start);
        if (end == std::string::npos) end = accept.size();
        std::string item = accept.substr(start, end - start);
        start = end + 1;
        size_t semicolon = item.find(';');
        std::string type = Lower(Trim(item.substr(0, semicolon)));
        // q is 1 when absent; a q that strtod cannot read becomes 0.
        double q = 1;
        std::string version;
        while (semicolon != std::string::npos) {
            size_t next = item.find(';', semicolon + 1);
            std::string parameter = Trim(item.substr(semicolon + 1, next == std::string::npos ? std::string::npos
                                                                                             : next - semicolon - 1));
            semicolon = next;
            size_t equals = parameter.find('=');
            // Parameters without '=' are ignored.
            if (equals == std::string::npos) continue;
            std::string name = Lower(Trim(parameter.substr(0, equals)));
            std::string value = Trim(parameter.substr(equals + 1));
            if (name == "q") q = std::strtod(value.c_str(), nullptr);
            else if (name == "version") version = value;
        }
        if (type.empty()) continue;
        // OpenMetrics with a version other than 1.0.0 counts with the other types.
        if (type == "application/openmetrics-text" && (version.empty() || version == "1.0.0")) {
            if (q > openMetrics) openMetrics = q;
        } else if (q > other) {
            other = q;
        }
    }
    return openMetrics > 0 && openMetrics >= other ? MetricsFormat::OpenMetrics : MetricsFormat::Classic;
}

const char* ContentType(MetricsFormat format) {
    return format == MetricsFormat::OpenMetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                                                : "text/plain; version=0.0.4; charset=utf-8";
}

std::string EscapeLabelValue(const std::string& text) {
    std::string out;
    // Converting first means multi-byte sequences pass through byte by byte untouched, since their
    // bytes are all 0x80 or above.
    for (char c : Utf8Text(text)) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string EscapeHelp(const std::string& text) {
    std::string out;
    for (char c : Utf8Text(text)) {
        // Unlike label values, help text keeps double quotes as they are.
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// For example "Disk-Free%" becomes "disk_free_", "9X" becomes "_9x", and an empty text becomes
// "_"; each non-ASCII byte becomes '_'.
std::string MetricName(const std::string& text) {
    std::string out = Lower(text);
    for (char& c : out)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) c = '_';
    if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(out.begin(), '_');
    return out;
}

void WriteFamily(std::string* out, const Family& family, MetricsFormat format) {
    const bool counter = family.type == Family::Counter;
    // For a counter named "kx3_a", OpenMetrics writes "# TYPE kx3_a counter" and samples
    // "kx3_a_total"; the classic format uses "kx3_a_total" in both.
    const std::string sampleName = family.name + (counter ? "_total" : "");
    // The classic format names a counter's family by its samples' name.
    const std::string familyName = format == MetricsFormat::Classic ? sampleName : family.name;
    *out += "# HELP " + familyName + " " + EscapeHelp(family.help) + "\n";
    *out += "# TYPE " + familyName + " " + TypeName(family.type) + "\n";
    for (const Series& series : family.series) {
        *out += sampleName;
        // A series without labels is written without braces, as "name 5". Label names are written
        // as given; only values are escaped.
        if (!series.labels.empty()) {
            *out += '{';
            for (size_t i = 0; i < series.labels.size(); ++i) {
                if (i) *out += ',';
                *out += series.labels[i].name + "=\"" + EscapeLabelValue(series.labels[i].value) + '"';
            }
            *out += '}';
        }
        *out += ' ' + Number(series.value) + '\n';
    }
}

void WriteEnd(std::string* out, MetricsFormat format) {
    // The classic format has no end marker.
    if (format == MetricsFormat::OpenMetrics) *out += "# EOF\n";
}

std::vector<Family> TableFamilies(const std::string& table, const std::vector<ColumnInfo>& columns,
                                  const std::set<std::string>& keyLabels, const Sample& sample, int* repeated) {
    std::vector<Family> families;
    std::vector<const ColumnInfo*> integers, keys, stamps;
    // The families are pushed in the same order as integers, so families[i] belongs to integers[i]
    // when filling series below.
    for (const ColumnInfo& column : columns) {
        // A column that does not fit the row length is neither a gauge, a label nor a time stamp.
        if (!FieldFits(column, sample.rowLength)) continue;
        // An integer column is always a gauge, even when it is named among the key labels.
        if (column.type == COLUMN_TYPE_INTEGER) {
            integers.push_back(&column);
            Family family;
            // For example table "KLZ_CPU" and column "Idle_CPU" give "kx3_klz_cpu_idle_cpu".
            family.name = "kx3_" + MetricName(table) + "_" + MetricName(column.name);
            std::string upper = column.name;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            family.help = "Column " + upper + " of table " + table + ".";
            families.push_back(std::move(family));
        } else if (keyLabels.count(column.name)) {
            keys.push_back(&column);
        } else if (column.type == COLUMN_TYPE_CHARACTER && column.length == kTimeStampWidth &&
                   std::strcmp(column.name, "sdate_time") != 0) {
            stamps.push_back(&column);
        }
    }
    const size_t stride = sample.rowLength > 0 ? static_cast<size_t>(sample.rowLength) : 0;
    const int count =
        stride && sample.count > 0 && sample.rows.size() / stride >= static_cast<size_t>(sample.count) ? sample.count : 0;
    // Of rows with the same labels (a trend table's intervals, a history's
    // records) the series shows the latest: the one whose time stamps, read
    // in column order, are greatest; the earlier row on a tie.
    std::map<std::vector<std::string>, size_t> slot;  // labels -> index in chosen
    // First-seen order is kept, so series come out in the order their labels first appear.
    std::vector<std::pair<const char*, std::string>> chosen;  // row, its time stamps
    for (int r = 0; r < count; ++r) {
        const char* row = sample.rows.data() + static_cast<size_t>(r) * stride;
        std::vector<std::string> values;
        for (const ColumnInfo* key : keys) values.push_back(FieldText(row, *key));
        std::string time;
        // The stamps are joined in column order and compared as one string, which works because
        // each stamp sorts as the time it stands for.
        for (const ColumnInfo* stamp : stamps) time.append(row + stamp->offset, stamp->length);
        // With no key columns every row has the same empty labels, so all rows collapse into one
        // series.
        auto found = slot.find(values);
        if (found == slot.end()) {
            slot.emplace(std::move(values), chosen.size());
            chosen.push_back({row, std::move(time)});
            continue;
        }
        // Every extra row is counted, whether or not it replaces the chosen one; repeated may be
        // null.
        if (repeated) ++*repeated;
        // Strict > keeps the earlier row on a tie: rows with stamps "1", "2", "2" and equal labels
        // keep the second row and count 2 repeats.
        if (time > chosen[found->second].second) chosen[found->second] = {row, std::move(time)};
    }
    for (const auto& entry : chosen) {
        std::vector<Label> labels;
        // Label names go through MetricName; values stay raw and are escaped only when written.
        for (const ColumnInfo* key : keys) labels.push_back({MetricName(key->name), FieldText(entry.first, *key)});
        for (size_t i = 0; i < integers.size(); ++i)
            families[i].series.push_back({labels, static_cast<double>(FieldInteger(entry.first, *integers[i]))});
    }
    // With no rows, each integer column still yields a family with no series.
    return families;
}

}  // namespace http
}  // namespace hoa
