// /metrics of an agent running on the demo world, over one kept-open
// loopback connection: scrapes per second, and one scrape against the
// samples it takes, each table's taken on its own (GET /tables/<TABLE>, one
// after the other). The summary line prints the ratio of the two, measured
// in the same run. Run by bench/http/metrics_bench.sh, which starts the demo
// world and the agent and passes the agent's port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

uint16_t g_port = 0;
std::vector<std::string> g_tables;  // the tables a scrape samples
std::map<std::string, double> g_secondsPerIteration;

// One kept-open connection to the agent.
class Connection {
public:
    Connection() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(g_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            std::perror("connect");
            std::exit(1);
        }
    }
    ~Connection() { close(fd_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The body of GET path; exits on anything but 200.
    std::string Get(const std::string& path) {
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) Die(path);
        std::string data;
        char buffer[65536];
        for (;;) {
            size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t at = data.find("Content-Length: ");
                if (at == std::string::npos || at > end) Die(path);
                size_t length = std::strtoul(data.c_str() + at + 16, nullptr, 10);
                if (data.size() >= end + 4 + length) {
                    if (data.compare(0, 12, "HTTP/1.1 200") != 0) Die(path + ": " + data.substr(0, data.find('\r')));
                    return data.substr(end + 4, length);
                }
            }
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) Die(path + ": connection closed");
            data.append(buffer, static_cast<size_t>(n));
        }
    }

private:
    [[noreturn]] static void Die(const std::string& what) {
        std::fprintf(stderr, "GET %s failed\n", what.c_str());
        std::exit(1);
    }
    int fd_ = -1;
};

void BM_Scrape(benchmark::State& state) {
    Connection connection;
    size_t bytes = 0;
    for (auto _ : state) bytes += connection.Get("/metrics").size();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // scrapes per second
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_TheSamplesOneByOne(benchmark::State& state) {
    Connection connection;
    for (auto _ : state)
        for (const std::string& table : g_tables) benchmark::DoNotOptimize(connection.Get("/tables/" + table));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

BENCHMARK(BM_Scrape)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();
BENCHMARK(BM_TheSamplesOneByOne)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseRealTime();

// Keeps each benchmark's real time per iteration for the summary line.
class NoteReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                g_secondsPerIteration[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* port = std::getenv("KX3_BENCH_HTTP_PORT");
    if (!port || !*port) {
        std::fprintf(stderr, "KX3_BENCH_HTTP_PORT is not set; run bench/http/metrics_bench.sh\n");
        return 2;
    }
    g_port = static_cast<uint16_t>(std::atoi(port));
    {
        // The tables a scrape samples are those it reports errors for.
        Connection connection;
        std::string text = connection.Get("/metrics");
        const std::string marker = "kx3_scrape_errors_total{table=\"";
        for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            size_t begin = at + marker.size();
            g_tables.push_back(text.substr(begin, text.find('"', begin) - begin));
        }
        std::printf("A scrape samples %zu tables; /metrics is %zu bytes.\n", g_tables.size(), text.size());
    }
    benchmark::Initialize(&argc, argv);
    NoteReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    double scrape = g_secondsPerIteration["BM_Scrape/min_time:5.000/real_time"];
    double samples = g_secondsPerIteration["BM_TheSamplesOneByOne/min_time:5.000/real_time"];
    if (scrape > 0 && samples > 0)
        std::printf("Summary: one scrape takes %.1f ms, %.2f scrapes/s; its %zu samples taken one by one take "
                    "%.1f ms; scrape / samples = %.2f.\n",
                    scrape * 1e3, 1.0 / scrape, g_tables.size(), samples * 1e3, scrape / samples);
    return 0;
}
