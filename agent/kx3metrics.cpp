// The agent's part of the metrics: key columns come from the catalogue's
// KEY roles; the default tables are the policy, WRM and CAT tables; the
// agent's own figures come from its request statistics and build.
#include "agent/kx3metrics.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/kx3settings.h"
#include "hoa_http_endpoints.h"
#include "jni/kx3sjni.h"
#include "tables/kx3catalogue.h"

namespace {

// The message, property and naming tables describe the agent and its
// transactions rather than measure them: scraped only when asked for.
constexpr const char* kNotByDefault[] = {"MESSAGELOG", "PROPERTIES", "CATTYPE", "TRANNAME", "TRANPROP"};

bool ByDefault(const char* table) {
    for (const char* name : kNotByDefault)
        if (std::strcmp(name, table) == 0) return false;
    return true;
}

std::vector<hoa::http::Family> AgentFigures() {
    using hoa::http::Family;
    kx3_agent_statistics& stats = SimpleJNI::global_agent_stats;
    std::vector<Family> figures;
    figures.push_back({Family::Counter, "kx3_agent_requests", "Requests the agent's collectors have answered.",
                       {{{}, static_cast<double>(stats.GetRequestCount())}}});
    figures.push_back({Family::Gauge, "kx3_agent_response_time_seconds_average",
                       "Mean time the agent's collectors took to answer a request.",
                       {{{}, static_cast<double>(stats.GetAvgResponseTime())}}});
    std::string version(kx3_product_ver, strnlen(kx3_product_ver, sizeof kx3_product_ver));
    figures.push_back({Family::Gauge, "kx3_build_info", "The agent's version.", {{{{"version", version}}, 1}}});
    return figures;
}

}  // namespace

void kx3RegisterMetrics() {
    std::vector<hoa::http::MetricTable> tables;
    for (const kx3_table_def* def : kx3_catalogue) {
        hoa::http::MetricTable table;
        table.table = def->table;
        table.byDefault = ByDefault(def->table);
        for (int i = 0; i < def->numColumns; ++i)
            if (def->columns[i].key) table.keyColumns.push_back(def->columns[i].name);
        tables.push_back(std::move(table));
    }
    hoa::http::SetMetricTables(std::move(tables));
    hoa::http::SetAgentFigures(AgentFigures);
}
