// The endpoints on a running framework with the test table: every answer's
// status, type and body, and that the answers come through requests on the
// workers like the console's.
#include <gtest/gtest.h>

#include <sstream>

#include "framework_fixture.h"
#include "hoa_console.h"
#include "hoa_http_endpoints.h"

namespace {

using hoa::http::Endpoints;
using hoa::http::Request;
using hoa::http::Response;

// Installs TESTTAB as a metric table keyed by NAME and with its flag on. The flag marks a table
// that an empty metrics setting includes, as the last test shows. Agent figures are cleared so the
// metrics hold only table gauges and counters, and TearDown clears the tables before the framework
// goes.
class EndpointsTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        hoa::http::SetMetricTables({{"TESTTAB", {"NAME"}, true}});
        hoa::http::SetAgentFigures(nullptr);
    }
    void TearDown() override {
        hoa::http::SetMetricTables({});
        FrameworkTest::TearDown();
    }

    // The query is a list of pairs, so a parameter such as "where" can repeat.
    static Response Get(Endpoints& endpoints, const std::string& path,
                        std::vector<std::pair<std::string, std::string>> query = {}, const std::string& accept = "") {
        return endpoints.Handle(Request{"GET", path, std::move(query), accept});
    }
};

// Column labels come out in lower case, each with its type code and width.
TEST_F(EndpointsTest, TablesListsEveryTableWithItsColumns) {
    Endpoints endpoints("");
    Response response = Get(endpoints, "/tables");
    EXPECT_EQ(200u, response.status);
    EXPECT_EQ("application/json", response.contentType);
    EXPECT_EQ("[{\"table\":\"TESTTAB\",\"columns\":[{\"label\":\"name\",\"type\":12,\"width\":16},"
              "{\"label\":\"count\",\"type\":3,\"width\":4},{\"label\":\"code\",\"type\":9,\"width\":10}]}]\n",
              response.body);
}

// Two "where" parameters combine: with rows alpha 1, beta 2 and gamma 3, COUNT>=2 keeps beta and
// gamma, and NAME <> 'gamma' leaves beta. The row object must be gone afterwards (live 0), and at
// least one more must have been created.
TEST_F(EndpointsTest, TableRowsComeFromOneRequestThatIsClosedAfterwards) {
    Endpoints endpoints("");
    int created = table.createCount.load();
    Response response = Get(endpoints, "/tables/testtab", {{"where", "COUNT>=2"}, {"where", "NAME <> 'gamma'"}});
    EXPECT_EQ(200u, response.status) << response.body;
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[{\"name\":\"beta\",\"count\":2,\"code\":\"B2\"}]}\n", response.body);
    EXPECT_EQ(0, table.live.load());
    EXPECT_GE(table.createCount.load(), created + 1);
    // The row object saw both conditions, as the console's would.
    int end = 0;
    // The filters reach the row object in parameter order; the end position is not used here.
    std::vector<SeenFilter> filters = table.LastFilters(&end);
    ASSERT_EQ(2u, filters.size());
    EXPECT_EQ("COUNT", filters[0].column);
    EXPECT_EQ("NAME", filters[1].column);
}

TEST_F(EndpointsTest, TableRowsEqualTheConsolesSelect) {
    // A name holding a quote checks that the endpoint escapes text just as the console's JSON
    // output does.
    table.SetRows({MakeRow("alpha", 11, "A1"), MakeRow("beta", 2, "B2"), MakeRow("gam\"ma", 30, "C3")});
    Endpoints endpoints("");
    Response response = Get(endpoints, "/tables/TESTTAB", {{"where", "COUNT > 10"}});
    std::ostringstream out;
    {
        // The console lives only in this block, so it is done with out before out is read.
        hoa::Console console(out);
        console.Execute("FORMAT JSON");
        console.Execute("SELECT * FROM TESTTAB WHERE COUNT > 10");
    }
    // The console prints {"table":..,"row":{..}} per row; the same objects.
    std::string expected = "{\"table\":\"TESTTAB\",\"rows\":[";
    std::istringstream lines(out.str());
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        const std::string prefix = "{\"table\":\"TESTTAB\",\"row\":";
        // Lines without the per-row prefix, such as other console output, are skipped.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        // The prefix is removed and so is the closing brace of the console's wrapper, leaving the
        // row object itself.
        expected += (first ? "" : ",") + line.substr(prefix.size(), line.size() - prefix.size() - 1);
        first = false;
    }
    expected += "]}\n";
    // At least one row must have matched; otherwise two empty lists would compare equal.
    EXPECT_FALSE(first);
    EXPECT_EQ(expected, response.body);
}

TEST_F(EndpointsTest, BadRequestsGetTheirStatusAndAOneLineJsonError) {
    Endpoints endpoints("");
    struct Case {
        std::string method, path;
        std::vector<std::pair<std::string, std::string>> query;
        unsigned status;
        std::string body;
    } cases[] = {
        {"GET", "/tables/NOPE", {}, 404, "{\"error\":\"unknown table NOPE\"}\n"},
        {"GET", "/tables/TESTTAB/x", {}, 404, "{\"error\":\"unknown table TESTTAB/x\"}\n"},
        {"GET", "/nothing", {}, 404,
         "{\"error\":\"no resource /nothing; try /tables, /tables/<TABLE>, /metrics or /healthz\"}\n"},
        {"GET", "/tables/", {}, 404,
         "{\"error\":\"no resource /tables/; try /tables, /tables/<TABLE>, /metrics or /healthz\"}\n"},
        {"GET", "/tables/TESTTAB", {{"where", "COUNT >> 1"}}, 400,
         "{\"error\":\"bad condition \\\"COUNT >> 1\\\": malformed condition: unknown operator >>\"}\n"},
        {"GET", "/tables/TESTTAB", {{"where", ""}}, 400,
         "{\"error\":\"bad condition \\\"\\\": malformed condition: expected a column name\"}\n"},
        {"GET", "/tables/TESTTAB", {{"where", "COUNT > 'x"}}, 400,
         "{\"error\":\"bad condition \\\"COUNT > 'x\\\": malformed condition: unterminated quoted text\"}\n"},
        {"GET", "/tables/TESTTAB", {{"where", "NOPE = 1"}}, 400,
         "{\"error\":\"unknown column NOPE in table TESTTAB\"}\n"},
        {"GET", "/tables/TESTTAB", {{"where", "COUNT = 99999999999"}}, 400,
         "{\"error\":\"value '99999999999' of column COUNT is not a 32-bit integer\"}\n"},
        {"GET", "/tables/TESTTAB", {{"order", "NAME"}}, 400, "{\"error\":\"unknown parameter order\"}\n"},
        {"GET", "/tables", {{"x", "1"}}, 400, "{\"error\":\"unknown parameter x\"}\n"},
        {"POST", "/tables", {}, 405, "{\"error\":\"method POST is not allowed; use GET or HEAD\"}\n"},
        {"DELETE", "/nothing", {}, 405, "{\"error\":\"method DELETE is not allowed; use GET or HEAD\"}\n"},
    };
    for (const Case& c : cases) {
        // Each failure is JSON with a single "error" field and a 4xx status.
        Response response = endpoints.Handle(Request{c.method, c.path, c.query, ""});
        EXPECT_EQ(c.status, response.status) << c.method << " " << c.path;
        EXPECT_EQ("application/json", response.contentType) << c.path;
        EXPECT_EQ(c.body, response.body) << c.method << " " << c.path;
        // A refused method also names the allowed ones in a single Allow header.
        if (c.status == 405) {
            ASSERT_EQ(1u, response.headers.size());
            EXPECT_EQ("Allow", response.headers[0].first);
            EXPECT_EQ("GET, HEAD", response.headers[0].second);
        }
    }
    // No row object is left open after any refused request.
    EXPECT_EQ(0, table.live.load());
}

TEST_F(EndpointsTest, HeadIsAnsweredLikeGet) {
    Endpoints endpoints("");
    Response head = endpoints.Handle(Request{"HEAD", "/tables/TESTTAB", {}, ""});
    Response get = Get(endpoints, "/tables/TESTTAB");
    EXPECT_EQ(200u, head.status);
    EXPECT_EQ(get.body, head.body);  // the server leaves the body out
}

TEST_F(EndpointsTest, HealthIsOkWhileTheFrameworkServes) {
    Endpoints endpoints("");
    Response response = Get(endpoints, "/healthz");
    EXPECT_EQ(200u, response.status);
    EXPECT_EQ("ok\n", response.body);
    // With the workers stopped, health reports 503, and so do table rows, since these also run as
    // requests on the workers.
    hoa::StopWorkers();
    response = Get(endpoints, "/healthz");
    EXPECT_EQ(503u, response.status);
    response = Get(endpoints, "/tables/TESTTAB");
    EXPECT_EQ(503u, response.status) << response.body;
}

TEST_F(EndpointsTest, MetricsGaugeEveryIntegerLabelledByKeysAndCountWhatHappened) {
    // Agent figures are extra families added to each scrape, here one gauge labelled by version.
    hoa::http::SetAgentFigures([] {
        return std::vector<hoa::http::Family>{
            {hoa::http::Family::Gauge, "kx3_build_info", "Version.", {{{{"version", "06.40.00"}}, 1}}}};
    });
    Endpoints endpoints("");
    ASSERT_EQ(std::vector<std::string>{"TESTTAB"}, endpoints.MetricsTables());
    // This 404 is counted in kx3_http_responses_total on the scrape below.
    Get(endpoints, "/tables/NOPE");
    // Asking for OpenMetrics gets that content type with a charset and a body ending in "# EOF".
    Response response = Get(endpoints, "/metrics", {}, "application/openmetrics-text; version=1.0.0");
    EXPECT_EQ(200u, response.status);
    EXPECT_EQ("application/openmetrics-text; version=1.0.0; charset=utf-8", response.contentType);
    const std::string& body = response.body;
    EXPECT_NE(std::string::npos, body.find("# TYPE kx3_testtab_count gauge\n"
                                           "kx3_testtab_count{name=\"alpha\"} 1\n"
                                           "kx3_testtab_count{name=\"beta\"} 2\n"
                                           "kx3_testtab_count{name=\"gamma\"} 3\n"))
        << body;
    EXPECT_NE(std::string::npos, body.find("kx3_build_info{version=\"06.40.00\"} 1\n"));
    EXPECT_NE(std::string::npos, body.find("kx3_scrape_errors_total{table=\"TESTTAB\"} 0\n"));
    EXPECT_NE(std::string::npos, body.find("kx3_http_responses_total{code=\"404\"} 1\n"));
    // "# EOF\n" is six bytes, so it must be the very end of the body.
    EXPECT_EQ(body.size() - 6, body.find("# EOF\n"));
    // CODE is neither an integer nor a key: no gauge, no label.
    EXPECT_EQ(std::string::npos, body.find("kx3_testtab_code"));
    EXPECT_EQ(std::string::npos, body.find(",code="));

    // Without an Accept header the plain Prometheus text format is used, with no EOF line.
    response = Get(endpoints, "/metrics");
    EXPECT_EQ("text/plain; version=0.0.4; charset=utf-8", response.contentType);
    EXPECT_EQ(std::string::npos, response.body.find("# EOF"));
    EXPECT_NE(std::string::npos, response.body.find("# TYPE kx3_scrape_errors_total counter\n"));
}

// A table whose row object cannot be made is left out of the scrape, and its error counter rises
// by one on each scrape: 1, then 2.
TEST_F(EndpointsTest, ATableWhoseSampleFailsIsLeftOutAndCounted) {
    Endpoints endpoints("");
    table.refuse = true;  // no row object: the sample cannot be taken
    for (int i = 0; i < 2; ++i) {
        Response response = Get(endpoints, "/metrics");
        EXPECT_EQ(200u, response.status);
        EXPECT_EQ(std::string::npos, response.body.find("kx3_testtab_count")) << response.body;
        EXPECT_NE(std::string::npos,
                  response.body.find("kx3_scrape_errors_total{table=\"TESTTAB\"} " + std::to_string(i + 1) + "\n"))
            << response.body;
    }
    table.refuse = false;
    // Once rows can be read again, the gauges return.
    EXPECT_NE(std::string::npos, Get(endpoints, "/metrics").body.find("kx3_testtab_count{name=\"alpha\"} 1\n"));
}

// With TESTTAB's flag off and OTHER's on, an empty setting picks only OTHER. "all" picks every
// table only when it stands alone; names ignore case and may carry the "KX3." prefix. Unknown or
// empty names are dropped, and the result keeps registration order, not the order named.
TEST_F(EndpointsTest, MetricsTablesAreTheDefaultAllOrThoseNamed) {
    TestManager other("OTHER");
    ASSERT_EQ(HOA_STATUS_OK, TableManager::RegisterWithManager(&other));
    hoa::http::SetMetricTables({{"TESTTAB", {"NAME"}, false}, {"OTHER", {}, true}});
    struct Case {
        std::string setting;
        std::vector<std::string> tables;
    } cases[] = {
        {"", {"OTHER"}},
        {"all", {"TESTTAB", "OTHER"}},
        {" ALL ", {"TESTTAB", "OTHER"}},
        {"testtab", {"TESTTAB"}},
        {"OTHER, KX3.TESTTAB", {"TESTTAB", "OTHER"}},  // registration order
        {"NOPE,OTHER,,", {"OTHER"}},                   // names no table has are left out
        {"all,OTHER", {"OTHER"}},                      // "all" only alone
    };
    // A new Endpoints for each setting, since the table list is chosen in the constructor.
    for (const Case& c : cases) EXPECT_EQ(c.tables, Endpoints(c.setting).MetricsTables()) << c.setting;
    // Undoes the extra registration of OTHER so later tests see only the fixture's table.
    hoa::ResetForTest();
}

}  // namespace
