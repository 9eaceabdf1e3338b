// The endpoints of the HTTP face, apart from the network: a request in, an
// answer out. Every answer comes through the framework's request interface
// (OpenRequest, SampleRequest, CloseRequest on the workers), as the console's
// do, so thresholds, traces and statistics behave the same.
//   GET /tables                 the tables and their columns (JSON)
//   GET /tables/<TABLE>[?where=<COLUMN><op><value>[ AND ...]]   one sample (JSON)
//   GET /metrics                OpenMetrics or classic Prometheus text
//   GET /healthz                200 while the framework serves
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hoa_http_render.h"

namespace hoa {
namespace http {

struct Request {
    std::string method;
    std::string path;  // decoded, without the query
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order
    std::string accept;
};

struct Response {
    unsigned status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// What the agent tells the framework about metrics: a table's key columns
// (upper-case column names) become the labels of its gauges; byDefault
// tables are scraped when KX3_HTTP_METRICS is unset.
struct MetricTable {
    std::string table;
    std::vector<std::string> keyColumns;
    bool byDefault = false;
};
void SetMetricTables(std::vector<MetricTable> tables);
// The agent's own figures, added to every scrape.
void SetAgentFigures(std::function<std::vector<Family>()> source);

class Endpoints {
public:
    // metricsTables: KX3_HTTP_METRICS, a comma-separated list of tables,
    // "all", or empty for the default tables. Names no table has are traced
    // and skipped.
    explicit Endpoints(const std::string& metricsTables);
    Endpoints(const Endpoints&) = delete;
    Endpoints& operator=(const Endpoints&) = delete;

    Response Handle(const Request& request);
    // Counts an answer given without Handle (refused by the server itself).
    void Count(unsigned status);
    // The tables each scrape samples, in registration order.
    const std::vector<std::string>& MetricsTables() const { return metricsTables_; }

private:
    Response Tables();
    Response TableRows(const std::string& table, const Request& request);
    Response Metrics(const Request& request);
    Response Health();
    // One table's families; false when its sample failed.
    bool ScrapeTable(const std::string& table, std::vector<Family>* families, int* repeated);

    std::vector<std::string> metricsTables_;
    std::mutex scrapeMutex_;  // one scrape at a time: Prometheus scrapes serially anyway
    std::mutex countMutex_;
    std::map<unsigned, uint64_t> answers_;              // by status
    std::map<std::string, uint64_t> scrapeErrors_;      // by table
    std::map<std::string, uint64_t> repeatedRows_;      // by table
    double lastScrapeSeconds_ = 0;
};

}  // namespace http
}  // namespace hoa
