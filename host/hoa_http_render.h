// What the HTTP face writes: tables and rows as JSON, and metrics in the
// OpenMetrics text format or the classic Prometheus text format. Pure
// functions of their arguments, so that every byte of an answer can be tested
// without a server.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "hoa.h"

namespace hoa {
namespace http {

struct TableColumns {
    std::string table;
    std::vector<ColumnInfo> columns;
};

// [{"table":"<TABLE>","columns":[{"label":..,"type":<code>,"width":..},..]},..]
std::string TablesJson(const std::vector<TableColumns>& tables);
// {"table":"<TABLE>","rows":[{"<label>":value,..},..]}: text without trailing
// blanks, integers as numbers, as the console's FORMAT JSON shows a row.
std::string RowsJson(const std::string& table, const std::vector<ColumnInfo>& columns, const Sample& sample);
// {"error":"<text>"}
std::string ErrorJson(const std::string& text);

enum class MetricsFormat { OpenMetrics, Classic };
// OpenMetrics when the Accept header asks for it at least as much as for
// anything else, as Prometheus does; the classic format otherwise.
MetricsFormat FormatFor(const std::string& accept);
const char* ContentType(MetricsFormat format);

struct Label {
    std::string name;
    std::string value;
};
struct Series {
    std::vector<Label> labels;
    double value = 0;
};
// A counter's name is given without "_total"; its samples get the suffix.
struct Family {
    enum Type { Gauge, Counter } type = Gauge;
    std::string name;
    std::string help;
    std::vector<Series> series;
};

void WriteFamily(std::string* out, const Family& family, MetricsFormat format);
// The end of an exposition: "# EOF" in OpenMetrics, nothing in the classic format.
void WriteEnd(std::string* out, MetricsFormat format);

// One gauge per integer column, kx3_<table>_<label>, each row a series
// labelled with the key columns' texts. A series appears once per scrape: of
// rows whose labels repeat, the one with the latest time stamps (16-character
// fields other than sdate_time) stands and the others are counted in
// *repeated.
std::vector<Family> TableFamilies(const std::string& table, const std::vector<ColumnInfo>& columns,
                                  const std::set<std::string>& keyLabels, const Sample& sample, int* repeated);

// Label values and help texts escaped as both text formats require; bytes
// that are not UTF-8 are taken as Latin-1.
std::string EscapeLabelValue(const std::string& text);
std::string EscapeHelp(const std::string& text);
// A metric or label name: lower case, characters outside [a-z0-9_] become '_'.
std::string MetricName(const std::string& text);

}  // namespace http
}  // namespace hoa
