// The endpoints of the HTTP face.
#include "hoa_http_endpoints.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "hoa_conditions.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace hoa {
namespace http {
namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kText = "text/plain; charset=utf-8";

// Registry guarded by g_registryMutex: the metric descriptions of tables and the source of the
// agent's own figures, each replaced whole by its setter.
std::mutex g_registryMutex;
std::vector<MetricTable> g_metricTables;
std::function<std::vector<Family>()> g_agentFigures;

// Lowers ASCII letters only; other bytes pass unchanged.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

Response Json(unsigned status, std::string body) {
    Response response;
    response.status = status;
    response.contentType = kJson;
    response.body = std::move(body);
    return response;
}

Response Error(unsigned status, const std::string& text) { return Json(status, ErrorJson(text)); }

// The registered metric description of a table, if any.
bool FindMetricTable(const std::string& table, MetricTable* found) {
    // Matches names with SameText and copies the entry out under the lock, so the caller's copy
    // outlives a later SetMetricTables.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    for (const MetricTable& entry : g_metricTables)
        if (internal::SameText(entry.table, table)) {
            *found = entry;
            return true;
        }
    return false;
}

// Splits at commas and trims blanks and tabs, dropping empty items: " a, ,b," gives "a" and "b",
// and "" gives nothing; looping while start is at most the size lets a trailing comma yield a last
// empty item, which is dropped.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        size_t begin = item.find_first_not_of(" \t");
        if (begin != std::string::npos) items.push_back(item.substr(begin, item.find_last_not_of(" \t") - begin + 1));
        start = end + 1;
    }
    return items;
}

void TraceError(const std::string& text) {
    static RAS1_EPB epb(internal::kTraceUnit, "HttpEndpoints");
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: %s.\n", text.c_str());
}

}  // namespace

// Replaces the whole list; Endpoints made afterwards read it for their defaults and key columns.
void SetMetricTables(std::vector<MetricTable> tables) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_metricTables = std::move(tables);
}

void SetAgentFigures(std::function<std::vector<Family>()> source) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_agentFigures = std::move(source);
}

// Picks the tables /metrics scrapes, kept in the order TableNames gives: with an empty list the
// byDefault entries, with "all" as the only item every table, otherwise each listed name that
// FindTable knows.
Endpoints::Endpoints(const std::string& metricsTables) {
    const std::vector<std::string> registered = TableNames();
    std::set<std::string> wanted;
    std::vector<std::string> items = SplitList(metricsTables);
    // "all" next to other names is not special and is looked up as a table name.
    const bool all = items.size() == 1 && internal::SameText(items[0], "all");
    if (items.empty()) {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        for (const MetricTable& entry : g_metricTables)
            if (entry.byDefault) wanted.insert(internal::UpperCase(entry.table));
    } else if (!all) {
        for (const std::string& item : items) {
            TableManager* manager = FindTable(item);
            if (manager) wanted.insert(manager->GetTableName());
            else TraceError("KX3_HTTP_METRICS names \"" + item + "\", which is no table; it is left out");
        }
    }
    // The registered names decide order and spelling; the wanted set only filters them.
    for (const std::string& table : registered)
        if (all || wanted.count(internal::UpperCase(table))) metricsTables_.push_back(table);
}

// Tallies answers by status under countMutex_; /metrics reports them as kx3_http_responses,
// together with the 401 and 413 answers counted by the connection handler.
void Endpoints::Count(unsigned status) {
    std::lock_guard<std::mutex> lock(countMutex_);
    ++answers_[status];
}

// Checks go method first, then known path, then parameters, so a POST to an unknown path gets 405
// rather than 404; every answer made here is counted once.
Response Endpoints::Handle(const Request& request) {
    static RAS1_EPB epb(internal::kTraceUnit, "HttpRequest");
    Response response;
    const std::string& path = request.path;
    // "/tables/" with nothing after it is no table path and gets 404.
    const bool known = path == "/tables" || path == "/metrics" || path == "/healthz" ||
                       (path.compare(0, 8, "/tables/") == 0 && path.size() > 8);
    if (request.method != "GET" && request.method != "HEAD") {
        response = Error(405, "method " + request.method + " is not allowed; use GET or HEAD");
        response.headers.push_back({"Allow", "GET, HEAD"});
    } else if (!known) {
        response = Error(404, "no resource " + path + "; try /tables, /tables/<TABLE>, /metrics or /healthz");
    } else if (path == "/tables" && !request.query.empty()) {
        // /tables takes no parameters; the first one given is named in the error.
        response = Error(400, "unknown parameter " + request.query.front().first);
    } else if (path == "/tables") {
        response = Tables();
    } else if (path == "/metrics") {
        response = Metrics(request);
    } else if (path == "/healthz") {
        response = Health();
    } else {
        response = TableRows(path.substr(8), request);
    }
    Count(response.status);
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "%s %s: %u, %zu bytes.\n", request.method.c_str(), path.c_str(), response.status,
                    response.body.size());
    return response;
}

// One table that cannot be described fails the whole answer, with 503 while the agent stops and
// 500 otherwise.
Response Endpoints::Tables() {
    std::vector<TableColumns> tables;
    for (const std::string& name : TableNames()) {
        TableColumns table{name, {}};
        std::string error;
        if (!DescribeTable(name, &table.columns, &error)) return Error(Stopping() ? 503 : 500, error);
        tables.push_back(std::move(table));
    }
    return Json(200, TablesJson(tables));
}

Response Endpoints::TableRows(const std::string& name, const Request& request) {
    // A name with another slash, such as "A/B" from "/tables/A/B", is no table.
    TableManager* manager = name.find('/') == std::string::npos ? FindTable(name) : nullptr;
    if (!manager) return Error(404, "unknown table " + name);
    const std::string table = manager->GetTableName();
    std::vector<Condition> where;
    for (const auto& parameter : request.query) {
        // Only "where" is accepted, and every where parameter is parsed into the same condition
        // list.
        if (parameter.first != "where") return Error(400, "unknown parameter " + parameter.first);
        std::string error;
        if (!ParseConditions(parameter.second, &where, &error))
            return Error(400, "bad condition \"" + parameter.second + "\": " + error);
    }
    std::vector<ColumnInfo> columns;
    std::string error;
    if (!DescribeTable(table, &columns, &error)) return Error(Stopping() ? 503 : 500, error);
    // An error text beginning "table <name> made" is taken as the table's own failure and gives
    // 500; other texts give 400, and a stopping agent gives 503.
    unsigned long id = OpenRequest(table, where, &error);
    // A condition the table cannot take is the client's fault; anything else is ours.
    if (!id) return Error(Stopping() ? 503 : (error.find("table " + table + " made") == 0 ? 500 : 400), error);
    Sample sample;
    bool sampled = SampleRequest(id, &sample, &error);
    std::string closeError;
    // The request is closed even when sampling failed, and a close error does not change the
    // answer.
    CloseRequest(id, &closeError);
    if (!sampled) return Error(Stopping() ? 503 : 500, error);
    return Json(200, RowsJson(table, columns, sample));
}

// Samples a whole table without conditions; any failure returns false and drops the reason. Key
// columns of the metric description are lower-cased for TableFamilies, which reports in *repeated
// the rows it left out.
bool Endpoints::ScrapeTable(const std::string& table, std::vector<Family>* families, int* repeated) {
    std::vector<ColumnInfo> columns;
    std::string error;
    if (!DescribeTable(table, &columns, &error)) return false;
    unsigned long id = OpenRequest(table, {}, &error);
    if (!id) return false;
    Sample sample;
    bool sampled = SampleRequest(id, &sample, &error);
    CloseRequest(id, nullptr);
    if (!sampled) return false;
    MetricTable described;
    std::set<std::string> keys;
    if (FindMetricTable(table, &described))
        for (const std::string& column : described.keyColumns) keys.insert(Lower(column));
    *families = TableFamilies(table, columns, keys, sample, repeated);
    return true;
}

Response Endpoints::Metrics(const Request& request) {
    // One scrape at a time: the counters and lastScrapeSeconds_ it reads and writes belong to that
    // scrape.
    std::lock_guard<std::mutex> scrape(scrapeMutex_);
    struct timespec started;
    BSS1_GetTime(&started);

    // Tables are sampled side by side, as many at a time as there are workers.
    const size_t count = metricsTables_.size();
    std::vector<std::vector<Family>> families(count);
    // char rather than bool, since vector<bool> packs bits and threads writing neighbouring
    // entries would share a byte.
    std::vector<char> failed(count, 0);
    std::vector<int> repeated(count, 0);
    // Threads take table indexes from this counter, each index going to one thread only, so the
    // result vectors need no lock.
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t i; (i = next.fetch_add(1)) < count;)
            failed[i] = !ScrapeTable(metricsTables_[i], &families[i], &repeated[i]);
    };
    // The calling thread is one of the helpers: 5 tables and 3 workers start 2 threads, and with
    // no tables none start and run returns at once.
    size_t helpers = std::min<size_t>(count, static_cast<size_t>(std::max(1, WorkerCount())));
    std::vector<std::thread> threads;
    for (size_t i = 1; i < helpers; ++i) threads.emplace_back(run);
    run();
    for (std::thread& thread : threads) thread.join();
    // A scrape that overlapped the agent stopping is dropped for a 503.
    if (Stopping()) return Error(503, "the agent is stopping");

    const MetricsFormat format = FormatFor(request.accept);
    std::string body;
    for (size_t i = 0; i < count; ++i) {
        if (failed[i]) {
            TraceError("sample of table " + metricsTables_[i] + " for a scrape failed");
            continue;
        }
        for (const Family& family : families[i]) WriteFamily(&body, family, format);
    }

    // The source is copied under the lock and called outside it, so a slow source does not hold up
    // the registry.
    std::function<std::vector<Family>()> agentFigures;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        agentFigures = g_agentFigures;
    }
    if (agentFigures)
        for (const Family& family : agentFigures()) WriteFamily(&body, family, format);

    // Counters cover every scrape since these endpoints were made; the duration gauge shows the
    // previous scrape, as this one is measured only after its body is written.
    Family errors{Family::Counter, "kx3_scrape_errors", "Scrapes in which a table's sample failed, by table.", {}};
    Family repeats{Family::Counter, "kx3_scrape_repeated_rows",
                   "Rows left out of scrapes because a row with the same labels and later time stamps stood for their series, by table.", {}};
    Family answers{Family::Counter, "kx3_http_responses", "Answers of the HTTP face, by status code.", {}};
    Family duration{Family::Gauge, "kx3_scrape_duration_seconds", "Time the previous scrape took to sample its tables.", {}};
    Family tables{Family::Gauge, "kx3_scrape_tables", "Tables each scrape samples.", {{{}, static_cast<double>(count)}}};
    {
        std::lock_guard<std::mutex> lock(countMutex_);
        for (size_t i = 0; i < count; ++i) {
            if (failed[i]) ++scrapeErrors_[metricsTables_[i]];
            if (repeated[i]) repeatedRows_[metricsTables_[i]] += static_cast<uint64_t>(repeated[i]);
        }
        for (const std::string& table : metricsTables_) {
            errors.series.push_back({{{"table", table}}, static_cast<double>(scrapeErrors_[table])});
            repeats.series.push_back({{{"table", table}}, static_cast<double>(repeatedRows_[table])});
        }
        // The answer to this scrape is not among them yet: Handle counts it after Metrics returns.
        for (const auto& answer : answers_)
            answers.series.push_back({{{"code", std::to_string(answer.first)}}, static_cast<double>(answer.second)});
        duration.series.push_back({{}, lastScrapeSeconds_});
    }
    for (const Family* family : {&errors, &repeats, &answers, &duration, &tables}) WriteFamily(&body, *family, format);
    WriteEnd(&body, format);

    struct timespec ended;
    BSS1_GetTime(&ended);
    {
        std::lock_guard<std::mutex> lock(countMutex_);
        // The nanosecond difference may be negative: 1.9 s to 3.1 s gives 2 - 0.8 = 1.2 s.
        lastScrapeSeconds_ = static_cast<double>(ended.tv_sec - started.tv_sec) +
                             static_cast<double>(ended.tv_nsec - started.tv_nsec) / 1e9;
    }
    Response response;
    response.contentType = ContentType(format);
    response.body = std::move(body);
    return response;
}

// Answers 200 "ok" only while a worker runs and the agent is not stopping, otherwise 503
// "stopping"; the connection handler lets /healthz through without authentication.
Response Endpoints::Health() {
    Response response;
    response.contentType = kText;
    if (WorkerCount() > 0 && !Stopping()) {
        response.body = "ok\n";
    } else {
        response.status = 503;
        response.body = "stopping\n";
    }
    return response;
}

}  // namespace http
}  // namespace hoa
