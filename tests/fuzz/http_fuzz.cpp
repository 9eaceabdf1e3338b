// libFuzzer target for the HTTP face's endpoints, apart from the network
// (libmicrohttpd parses the request itself): the input is a method, a
// decoded path, an Accept header and query parameters, one per line
// ("<method>\n<path>\n<accept>\n<name>=<value>\n..."), answered by the
// endpoints on the framework's test table. Besides crashes, leaks and
// undefined behaviour it checks that every answer has a status the face
// gives, a body, and that no request is left open.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "hoa.h"
#include "hoa_http_endpoints.h"
#include "test_table.h"

namespace {

TestManager* Table() {
    static TestManager* table = [] {
        auto* manager = new TestManager();
        manager->SetRows({MakeRow("alpha", 1, "A1"), MakeRow("it's \"q\"\\", -7, "\t\x01\xe9"),
                          MakeRow("abcdefghijklmnop", 2147483647, "0123456789")});
        TableManager::RegisterWithManager(manager);
        hoa::http::SetMetricTables({{"TESTTAB", {"NAME"}, true}});
        hoa::StartWorkers(2);
        return manager;
    }();
    return table;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestManager* table = Table();
    static hoa::http::Endpoints endpoints("");
    std::vector<std::string> lines = Lines(std::string(reinterpret_cast<const char*>(data), size));
    hoa::http::Request request;
    request.method = lines[0];
    if (lines.size() > 1) request.path = lines[1];
    if (lines.size() > 2) request.accept = lines[2];
    for (size_t i = 3; i < lines.size(); ++i) {
        size_t equals = lines[i].find('=');
        request.query.push_back({lines[i].substr(0, equals),
                                 equals == std::string::npos ? "" : lines[i].substr(equals + 1)});
    }
    hoa::http::Response response = endpoints.Handle(request);
    const unsigned statuses[] = {200, 400, 404, 405};
    bool known = false;
    for (unsigned status : statuses) known = known || status == response.status;
    if (!known || response.body.empty() || response.contentType.empty()) std::abort();
    if (table->live.load() != 0) std::abort();
    return 0;
}
