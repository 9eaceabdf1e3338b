// The HTTP server on a loopback port chosen by the system, driven through
// plain sockets (and GnuTLS for TLS): what a client sees, bad input, idle,
// slow and stalled clients, a bounded stress run of malformed requests, and
// the console answering all the while.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <map>
#include <sstream>
#include <thread>

#include "cry.h"
#include "framework_fixture.h"
#include "hoa_console.h"
#include "hoa_http.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// A client socket, closed when it goes.
class Client {
public:
    // Connects to the loopback address at once. If the socket cannot be made, fd_ stays negative
    // and Connected() is false, so callers must check it before sending.
    explicit Client(uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() {
        if (fd_ >= 0) close(fd_);
    }
    // Copying is barred because two copies would both close the same descriptor.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool Connected() const { return connected_; }
    int Fd() const { return fd_; }

    // Sends all it can; false when the server has closed.
    bool Send(const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until a whole response (headers and Content-Length bytes, no body
    // after a HEAD) is in, the server closes, or the time is up. What was read.
    std::string ReadResponse(std::chrono::milliseconds limit = std::chrono::milliseconds(10000), bool head = false) {
        // Checks for a complete response before each read. Once the blank line is in,
        // Content-Length is looked up case-insensitively in the headers, and 15 skips
        // "content-length:". With the headers ending at 100 and a length of 20, data is complete
        // at 124 bytes. With no such header, or for HEAD, no body is awaited.
        std::string data;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            size_t end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                size_t at = Lower(data.substr(0, end)).find("content-length:");
                if (at != std::string::npos && !head) length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
                if (data.size() >= end + 4 + length) return data;
            }
            // A timeout or poll failure ends the loop with whatever was read, possibly nothing.
            if (!WaitReadable(deadline)) break;
            char buffer[65536];
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            // Zero means an orderly close and a negative value an error. Either is recorded as the
            // server having closed.
            if (n <= 0) {
                closedByServer_ = true;
                break;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        return data;
    }
    // Everything until the server closes, or the time is up.
    std::string ReadToClose(std::chrono::milliseconds limit) {
        std::string data;
        const auto deadline = Clock::now() + limit;
        char buffer[65536];
        while (WaitReadable(deadline)) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByServer_ = true;
                break;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        return data;
    }
    // True when the server closes the connection within the time.
    bool ClosedWithin(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        char buffer[4096];
        while (WaitReadable(deadline)) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return true;
        }
        return false;
    }
    bool ClosedByServer() const { return closedByServer_; }

private:
    static std::string Lower(std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    bool WaitReadable(Clock::time_point deadline) {
        // Converts the remaining time to whole milliseconds for poll. poll also reports a hangup
        // or error as ready, so the following recv sees the close.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        struct pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, static_cast<int>(left)) > 0;
    }
    int fd_ = -1;
    bool connected_ = false;
    bool closedByServer_ = false;
};

std::string Status(const std::string& response) { return response.substr(0, response.find("\r\n")); }
std::string Body(const std::string& response) {
    size_t end = response.find("\r\n\r\n");
    return end == std::string::npos ? "" : response.substr(end + 4);
}

class ServerTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Registers TESTTAB, with NAME as its key column, as a metrics table for every test of
        // this fixture. TearDown clears it again.
        hoa::http::SetMetricTables({{"TESTTAB", {"NAME"}, true}});
    }
    void TearDown() override {
        // The server stops first, so no connection is still being served while the metric tables
        // are cleared and the framework is torn down.
        server.Stop();
        hoa::http::SetMetricTables({});
        FrameworkTest::TearDown();
    }
    void Start(hoa::http::Settings settings = {}) {
        // Port 0 lets the system pick a free port, read back through Port(). A failed ASSERT here
        // only leaves this helper, and the test itself goes on.
        settings.host = "127.0.0.1";
        settings.port = 0;
        std::string error;
        ASSERT_TRUE(server.Start(settings, &error)) << error;
        ASSERT_NE(0, server.Port());
    }
    // One request per new connection, with Connection: close so the server ends it after
    // answering. Each extra header must end in CRLF.
    std::string Get(const std::string& path, const std::string& headers = "") {
        Client client(server.Port());
        EXPECT_TRUE(client.Connected());
        client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n");
        return client.ReadResponse();
    }
    // The console's answer to one SELECT, while the HTTP clients do their worst.
    std::string ConsoleSelect() {
        std::ostringstream out;
        hoa::Console console(out);
        console.Execute("SELECT * FROM TESTTAB WHERE COUNT = 2");
        return out.str();
    }
    // What the console prints for the SELECT above. Tests compare it after loading the server, to
    // show the console still answers correctly.
    static constexpr const char* kConsoleBeta =
        "name  count  code\n----  -----  ----\nbeta      2  B2\n(1 row)\n";

    hoa::http::Server server;
};

TEST_F(ServerTest, AnswersGetAndHeadAndKeepsTheConnection) {
    Start();
    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    // %3E%3D decodes to ">=", so only the row with count 3 matches.
    ASSERT_TRUE(client.Send("GET /tables/TESTTAB?where=COUNT%3E%3D3 HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string first = client.ReadResponse();
    EXPECT_EQ("HTTP/1.1 200 OK", Status(first));
    EXPECT_NE(std::string::npos, first.find("Content-Type: application/json\r\n"));
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[{\"name\":\"gamma\",\"count\":3,\"code\":\"C3\"}]}\n", Body(first));
    // The same connection takes the next request.
    ASSERT_TRUE(client.Send("HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    // With head set, the reader does not wait for the Content-Length bytes that a HEAD answer
    // never carries.
    std::string second = client.ReadResponse(std::chrono::milliseconds(10000), true);
    EXPECT_EQ("HTTP/1.1 200 OK", Status(second));
    EXPECT_EQ("", Body(second));
    // '+' stands for a blank in a query, as in a form.
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[{\"name\":\"alpha\",\"count\":1,\"code\":\"A1\"}]}\n",
              Body(Get("/tables/TESTTAB?where=NAME+%3D+%27alpha%27")));
}

TEST_F(ServerTest, BadInputTable) {
    Start();
    struct Case {
        std::string request;
        std::string status;
    } cases[] = {
        {"GET /tables/NOPE HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /tables/TESTTAB?where=COUNT%3E%3E1 HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"POST /tables HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", "HTTP/1.1 405 Method Not Allowed"},
        {"PUT /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"GET /tables HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nabcde", "HTTP/1.1 413 Content Too Large"},
        {"GET /tables HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413 Content Too Large"},
        {"GET /" + std::string(1024 * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414 URI Too Long"},
        {"GET /tables HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(256 * 1024, 'b') + "\r\n\r\n",
         "HTTP/1.1 431 Request Header Fields Too Large"},
        {"GARBAGE\r\n\r\n", ""},  // no request line: closed without an answer
    };
    // Each case gets a fresh connection, so one case's close or partial read cannot affect the
    // next.
    for (const Case& c : cases) {
        Client client(server.Port());
        ASSERT_TRUE(client.Connected());
        client.Send(c.request);  // the server may close before all of it is sent
        std::string response = client.ReadResponse();
        EXPECT_EQ(c.status, Status(response)) << c.request.substr(0, 60);
    }
    // After all the bad requests, the console still answers and table.live reads 0.
    EXPECT_EQ(kConsoleBeta, ConsoleSelect());
    EXPECT_EQ(0, table.live.load());
}

// 500 connections stay open at once, and every other one holds half a request line, while new
// requests and the console must still be served.
TEST_F(ServerTest, HundredsOfIdleConnectionsLeaveRoomForOthersAndTheConsole) {
    Start();
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<Client>(server.Port()));
        ASSERT_TRUE(idle.back()->Connected()) << i;
    }
    // Half of them send part of a request and stop.
    for (size_t i = 0; i < idle.size(); i += 2) idle[i]->Send("GET /tables HTTP/1.1\r\nHo");
    EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/healthz")));
    EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/tables/TESTTAB")));
    EXPECT_EQ(kConsoleBeta, ConsoleSelect());
    // None of them was answered or closed meanwhile.
    for (size_t i = 0; i < idle.size(); i += 50) EXPECT_FALSE(idle[i]->ClosedWithin(std::chrono::milliseconds(1)));
}

TEST_F(ServerTest, StalledClientsAreClosedAfterTheTimeout) {
    hoa::http::Settings settings;
    // A one-second idle timeout keeps the test short. Both the client that stops mid-header and
    // the one that never sends must be closed within 5 s.
    settings.timeoutSeconds = 1;
    Start(settings);
    Client stalled(server.Port()), silent(server.Port());
    ASSERT_TRUE(stalled.Connected());
    ASSERT_TRUE(silent.Connected());
    stalled.Send("GET /tables HTTP/1.1\r\nHost");
    EXPECT_TRUE(stalled.ClosedWithin(std::chrono::milliseconds(5000)));
    EXPECT_TRUE(silent.ClosedWithin(std::chrono::milliseconds(5000)));
}

TEST_F(ServerTest, ASlowClientIsServedWhileOthersAreToo) {
    Start();
    const std::string request = "GET /tables/TESTTAB?where=COUNT%3D2 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    Client slow(server.Port());
    ASSERT_TRUE(slow.Connected());
    int flag = 1;
    // TCP_NODELAY makes each one-byte send go out as its own segment instead of being coalesced,
    // so the server really receives the request in small pieces.
    setsockopt(slow.Fd(), IPPROTO_TCP, TCP_NODELAY, &flag, sizeof flag);
    // Runs 20 health checks and a console query while the slow client is still sending its 76-byte
    // request, which takes at least 380 ms at 5 ms a byte.
    std::thread other([&] {
        for (int i = 0; i < 20; ++i) EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/healthz")));
        EXPECT_EQ(kConsoleBeta, ConsoleSelect());
    });
    for (char c : request) {  // one byte every 5 ms
        ASSERT_TRUE(slow.Send(std::string(1, c)));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joining before reading shows the other clients were answered while this request was still
    // incomplete.
    other.join();
    std::string response = slow.ReadResponse();
    EXPECT_EQ("HTTP/1.1 200 OK", Status(response));
    EXPECT_EQ("{\"table\":\"TESTTAB\",\"rows\":[{\"name\":\"beta\",\"count\":2,\"code\":\"B2\"}]}\n", Body(response));
}

// A bounded stress run: valid requests cut, spliced and sprinkled with
// random bytes, each on its own connection, from several clients at once;
// the server neither crashes nor stops answering, every answer it gives
// begins with a status line, and every connection is closed by the server at
// the latest one idle timeout after the client has finished.
TEST_F(ServerTest, StressOfMalformedRequestsLeavesTheServerServing) {
    hoa::http::Settings settings;
    // With a one-second timeout, each connection should close well within the 4 s that ReadToClose
    // allows.
    settings.timeoutSeconds = 1;
    Start(settings);
    const std::vector<std::string> seeds = {
        "GET /tables HTTP/1.1\r\nHost: x\r\n\r\n",
        "GET /tables/TESTTAB?where=COUNT%3E1&where=NAME%3D%27a%27 HTTP/1.1\r\nHost: x\r\n\r\n",
        "HEAD /metrics HTTP/1.0\r\nAccept: application/openmetrics-text\r\n\r\n",
        "GET /healthz HTTP/1.1\r\nHost: x\r\nAuthorization: Basic Zm9vOmJhcg==\r\n\r\n",
        "POST /tables HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n\r\nabcd",
        "GET /tables/%zz%00%FF?where=%27%27%27 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
    };
    // The explicit length keeps the embedded NUL bytes that a plain C-string constructor would
    // stop at.
    const std::string alphabet = std::string("\r\n\0 %?&=:/'\"<>\x7f\x80\xff", 18) + "GETPOSHADtables";
    const char* setting = std::getenv("KX3_HTTP_STRESS_REQUESTS");
    // An environment variable can change the number of requests per client. The default gives 60 ×
    // 10 = 600 requests.
    const int perClient = setting ? std::atoi(setting) : 60;
    constexpr int kClients = 10;
    std::atomic<int> answered{0};
    // Each thread seeds its own generator, so a run repeats exactly, and the seed is printed with
    // any failure.
    auto client = [&](unsigned seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < perClient; ++i) {
            std::string request = seeds[random() % seeds.size()];
            // One to six edits per request, each at a position from 0 to the request's length.
            int edits = 1 + static_cast<int>(random() % 6);
            for (int e = 0; e < edits; ++e) {
                size_t at = random() % (request.size() + 1);
                // The edits are one byte from the alphabet inserted, up to 8 bytes erased, up to
                // 4095 copies of one random byte inserted, the request cut short at that point, or
                // a whole seed request spliced in.
                switch (random() % 5) {
                    case 0: request.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                    case 1: if (at < request.size()) request.erase(at, 1 + random() % 8); break;
                    case 2: request.insert(at, std::string(random() % 4096, static_cast<char>(random()))); break;
                    case 3: request = request.substr(0, at); break;
                    default: request.insert(at, seeds[random() % seeds.size()]); break;
                }
            }
            Client connection(server.Port());
            ASSERT_TRUE(connection.Connected()) << "seed " << seed << " request " << i;
            connection.Send(request);
            // Shutting the write side tells the server no more bytes will come. Every connection
            // must still be closed by the server, not by the client's timeout.
            shutdown(connection.Fd(), SHUT_WR);
            std::string response = connection.ReadToClose(std::chrono::milliseconds(4000));
            EXPECT_TRUE(connection.ClosedByServer())
                << "held open: " << ::testing::PrintToString(request.substr(0, 200));
            if (response.empty()) continue;  // closed without a word: fine for garbage
            ++answered;
            // Any answer must start with a status line at offset 0, so no stray bytes come before
            // it.
            EXPECT_EQ(0u, response.find("HTTP/1.")) << ::testing::PrintToString(request.substr(0, 200));
        }
    };
    std::vector<std::thread> clients;
    // Ten threads with consecutive seeds run at once.
    for (unsigned c = 0; c < kClients; ++c) clients.emplace_back(client, 20261212 + c);
    for (std::thread& thread : clients) thread.join();
    EXPECT_GT(answered.load(), 0);
    EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/healthz")));
    EXPECT_EQ(kConsoleBeta, ConsoleSelect());
    EXPECT_EQ(0, table.live.load());
}

TEST_F(ServerTest, BasicAuthenticationGuardsAllButHealth) {
    hoa::http::Settings settings;
    settings.user = "prometheus";
    settings.password = "s3cret:with colon";
    Start(settings);
    // Base64-encodes the credentials for a Basic header, 3 bytes to 4 characters, with '=' padding
    // a short last group. For "ab", n is 0x616200, giving digits 24, 22 and 8 ("YWI") and then
    // '='.
    auto basic = [](const std::string& credentials) {
        static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        for (size_t i = 0; i < credentials.size(); i += 3) {
            uint32_t n = static_cast<unsigned char>(credentials[i]) << 16;
            if (i + 1 < credentials.size()) n |= static_cast<unsigned char>(credentials[i + 1]) << 8;
            if (i + 2 < credentials.size()) n |= static_cast<unsigned char>(credentials[i + 2]);
            out += digits[(n >> 18) & 63];
            out += digits[(n >> 12) & 63];
            out += i + 1 < credentials.size() ? digits[(n >> 6) & 63] : '=';
            out += i + 2 < credentials.size() ? digits[n & 63] : '=';
        }
        return "Authorization: Basic " + out + "\r\n";
    };
    // A request without credentials gets 401 and a challenge naming the realm.
    std::string refused = Get("/tables");
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", Status(refused));
    EXPECT_NE(std::string::npos, refused.find("WWW-Authenticate: Basic realm=\"kx3agent\""));
    // A password that is only a prefix of the real one, a user name that differs only in letter
    // case, and a header that is not Base64 are all refused.
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", Status(Get("/tables", basic("prometheus:s3cret"))));
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", Status(Get("/tables", basic("Prometheus:s3cret:with colon"))));
    EXPECT_EQ("HTTP/1.1 401 Unauthorized", Status(Get("/metrics", "Authorization: Basic !!!\r\n")));
    // The password holds a colon and is still accepted, so only the first colon separates user
    // from password.
    EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/tables", basic("prometheus:s3cret:with colon"))));
    EXPECT_EQ("HTTP/1.1 200 OK", Status(Get("/healthz")));
}

TEST_F(ServerTest, TlsWithTheGivenCertificate) {
    hoa::http::Settings settings;
    // The test data directory holds a certificate and key; the client below trusts the same
    // certificate file.
    settings.certFile = KX3_HTTP_TEST_DATA "/test-cert.pem";
    settings.keyFile = KX3_HTTP_TEST_DATA "/test-key.pem";
    Start(settings);

    Client client(server.Port());
    ASSERT_TRUE(client.Connected());
    gnutls_certificate_credentials_t credentials;
    ASSERT_EQ(0, gnutls_certificate_allocate_credentials(&credentials));
    // The call returns the number of certificates loaded from the file, so 1 means the certificate
    // was read.
    ASSERT_EQ(1, gnutls_certificate_set_x509_trust_file(credentials, settings.certFile.c_str(), GNUTLS_X509_FMT_PEM));
    gnutls_session_t session;
    ASSERT_EQ(0, gnutls_init(&session, GNUTLS_CLIENT));
    gnutls_set_default_priority(session);
    gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
    // The handshake also checks that the certificate names localhost.
    gnutls_session_set_verify_cert(session, "localhost", 0);
    gnutls_transport_set_int(session, client.Fd());
    gnutls_handshake_set_timeout(session, 10000);
    int rc;
    // Non-fatal results are retried until the handshake succeeds or fails for good.
    do rc = gnutls_handshake(session);
    while (rc < 0 && !gnutls_error_is_fatal(rc));
    ASSERT_EQ(0, rc) << gnutls_strerror(rc);
    const std::string request = "GET /healthz HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(static_cast<ssize_t>(request.size()), gnutls_record_send(session, request.data(), request.size()));
    std::string response;
    char buffer[4096];
    ssize_t n;
    while ((n = gnutls_record_recv(session, buffer, sizeof buffer)) > 0) response.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ("HTTP/1.1 200 OK", Status(response));
    EXPECT_EQ("ok\n", Body(response));
    gnutls_deinit(session);
    gnutls_certificate_free_credentials(credentials);

    // Plain HTTP to the TLS port gets no answer in the clear.
    std::string plain = Get("/healthz");
    EXPECT_EQ(std::string::npos, plain.find("200 OK"));
}

TEST(HttpSettings, ListenAddressesAreHostColonPort) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"127.0.0.1:9494", true, "127.0.0.1", 9494}, {"localhost:0", true, "localhost", 0},
        {"[::1]:80", true, "::1", 80},               {"0.0.0.0:65535", true, "0.0.0.0", 65535},
        {"127.0.0.1", false, "", 0},                 {":9494", false, "", 0},
        {"127.0.0.1:", false, "", 0},                {"127.0.0.1:65536", false, "", 0},
        {"127.0.0.1:99999999999", false, "", 0},     {"127.0.0.1:-1", false, "", 0},
        {"::1:80", false, "", 0},                    {"[::1:80", false, "", 0},
        {"127.0.0.1:9x", false, "", 0},
    };
    // IPv6 hosts must be bracketed, and the port must be digits from 0 to 65535. Each rejection
    // names KX3_HTTP_LISTEN in its error.
    for (const Case& c : cases) {
        std::string host, error;
        uint16_t port = 7;
        EXPECT_EQ(c.ok, hoa::http::ParseListen(c.text, &host, &port, &error)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.host, host) << c.text;
            EXPECT_EQ(c.port, port) << c.text;
        } else {
            EXPECT_NE(std::string::npos, error.find("KX3_HTTP_LISTEN")) << error;
        }
    }
}

// Sets environment variables for one test and restores them.
class Environment {
public:
    // Restores each variable to what it was before its first Set, and unsets the ones that did not
    // exist.
    ~Environment() {
        for (const auto& saved : saved_) {
            if (saved.second.first) setenv(saved.first.c_str(), saved.second.second.c_str(), 1);
            else unsetenv(saved.first.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) {
        // Only the first Set of a name saves the old value, so a second Set does not make the
        // destructor restore an intermediate value.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = {old != nullptr, old ? old : ""};
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

private:
    // The bool records whether the variable existed, telling an unset variable from one set to "".
    std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST(HttpSettings, EnvironmentSettingsAndTheVariableAtFault) {
    TempDir dir;
    const std::string keyFile = dir.File("kx3agent.key");
    ASSERT_EQ(CRY_OK, cry::EnsureKey(keyFile));
    std::string cipher;
    ASSERT_EQ(CRY_OK, cry::Encrypt(keyFile, "scrape-pass", &cipher));
    std::string tampered = cipher;
    // Changing one character of the ciphertext, to A or B whichever differs, must make decryption
    // fail.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == 'A' ? 'B' : 'A';

    struct Case {
        std::vector<std::pair<std::string, std::string>> variables;
        std::string fault;  // empty: accepted
    } cases[] = {
        {{{"KX3_HTTP_LISTEN", ""}}, ""},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}}, ""},
        {{{"KX3_HTTP_LISTEN", "nonsense"}}, "KX3_HTTP_LISTEN"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_MAX_CONNECTIONS", "0"}}, "KX3_HTTP_MAX_CONNECTIONS"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_MAX_CONNECTIONS", "-5"}}, "KX3_HTTP_MAX_CONNECTIONS"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_TIMEOUT", "10s"}}, "KX3_HTTP_TIMEOUT"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_USER", "p"}}, "KX3_HTTP_USER is set without KX3_HTTP_PASSWORD"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_PASSWORD", cipher}},
         "KX3_HTTP_PASSWORD is set without KX3_HTTP_USER"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_USER", "a:b"}, {"KX3_HTTP_PASSWORD", cipher}},
         "KX3_HTTP_USER"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_USER", "p"}, {"KX3_HTTP_PASSWORD", "plain"}},
         "KX3_HTTP_PASSWORD"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_USER", "p"}, {"KX3_HTTP_PASSWORD", tampered}},
         "KX3_HTTP_PASSWORD"},
        {{{"KX3_HTTP_LISTEN", "127.0.0.1:9494"}, {"KX3_HTTP_TLS_CERT", "/c.pem"}},
         "KX3_HTTP_TLS_CERT is set without KX3_HTTP_TLS_KEY"},
    };
    // Every case first sets all the HTTP variables to empty, so no case inherits values from an
    // earlier one or from the shell.
    for (const Case& c : cases) {
        Environment environment;
        environment.Set("KX3_KEY_FILE", keyFile);
        for (const char* name : {"KX3_HTTP_LISTEN", "KX3_HTTP_MAX_CONNECTIONS", "KX3_HTTP_TIMEOUT", "KX3_HTTP_USER",
                                 "KX3_HTTP_PASSWORD", "KX3_HTTP_TLS_CERT", "KX3_HTTP_TLS_KEY", "KX3_HTTP_METRICS"})
            environment.Set(name, "");
        std::string described;
        for (const auto& variable : c.variables) {
            environment.Set(variable.first, variable.second);
            described += variable.first + "=" + variable.second + " ";
        }
        hoa::http::Settings settings;
        bool enabled = true;
        std::string error;
        bool ok = hoa::http::SettingsFromEnvironment(&settings, &enabled, &error);
        EXPECT_EQ(c.fault.empty(), ok) << described << error;
        if (!c.fault.empty()) {
            // The expected fault must start the error message, not just appear somewhere in it.
            EXPECT_EQ(0u, error.find(c.fault)) << described << error;
        }
    }

    // A full valid setup: the password is decrypted with the key file to its plain text, and the
    // metrics table list and timeout are taken over as given.
    Environment environment;
    environment.Set("KX3_KEY_FILE", keyFile);
    environment.Set("KX3_HTTP_LISTEN", "127.0.0.1:0");
    environment.Set("KX3_HTTP_USER", "prometheus");
    environment.Set("KX3_HTTP_PASSWORD", cipher);
    environment.Set("KX3_HTTP_METRICS", "WRMAPP,CATAPP");
    environment.Set("KX3_HTTP_TIMEOUT", "3");
    hoa::http::Settings settings;
    bool enabled = false;
    std::string error;
    ASSERT_TRUE(hoa::http::SettingsFromEnvironment(&settings, &enabled, &error)) << error;
    EXPECT_TRUE(enabled);
    EXPECT_EQ("prometheus", settings.user);
    EXPECT_EQ("scrape-pass", settings.password);
    EXPECT_EQ("WRMAPP,CATAPP", settings.metricsTables);
    EXPECT_EQ(3u, settings.timeoutSeconds);
    environment.Set("KX3_HTTP_LISTEN", "");
    // The same settings object is reused. An empty KX3_HTTP_LISTEN is still accepted but turns the
    // server off.
    ASSERT_TRUE(hoa::http::SettingsFromEnvironment(&settings, &enabled, &error));
    EXPECT_FALSE(enabled);
}

}  // namespace
