// The framework's HTTP face: a server beside the console, on libmicrohttpd,
// answering the endpoints of hoa_http_endpoints.h. It runs only GET and HEAD,
// bounds connections, request size and idle time, may ask for HTTP Basic
// authentication (password stored as cipher text) and may speak TLS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "hoa_http_endpoints.h"

struct MHD_Daemon;

namespace hoa {
namespace http {

struct Settings {
    std::string host = "127.0.0.1";
    uint16_t port = 0;                 // 0: any free port (see Server::Port)
    std::string user;                  // empty: no authentication
    std::string password;              // plain text, decrypted from KX3_HTTP_PASSWORD
    std::string certFile, keyFile;     // both or neither: TLS
    std::string metricsTables;         // KX3_HTTP_METRICS
    unsigned maxConnections = 1024;    // KX3_HTTP_MAX_CONNECTIONS
    unsigned timeoutSeconds = 10;      // KX3_HTTP_TIMEOUT: idle time before a connection is closed
    size_t memoryPerConnection = 32 * 1024;  // request line and headers must fit
};

// "host:port" (host an IPv4 address or name, or [IPv6]); false with the reason.
bool ParseListen(const std::string& text, std::string* host, uint16_t* port, std::string* error);
// Reads KX3_HTTP_LISTEN and the other KX3_HTTP_* variables; false with a
// reason naming the variable at fault. *enabled is false when
// KX3_HTTP_LISTEN is unset.
bool SettingsFromEnvironment(Settings* settings, bool* enabled, std::string* error);

class Server {
public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts answering on the settings' address; false with the reason.
    bool Start(const Settings& settings, std::string* error);
    // Closes every connection and waits for answers under way.
    void Stop();
    bool Running() const { return daemon_ != nullptr; }
    uint16_t Port() const { return port_; }
    Endpoints* GetEndpoints() { return endpoints_.get(); }

    struct Context;  // what the connection handler reads

private:
    MHD_Daemon* daemon_ = nullptr;
    uint16_t port_ = 0;
    std::unique_ptr<Endpoints> endpoints_;
    std::unique_ptr<Context> context_;
};

// zelmain's hook: serves while it lives when KX3_HTTP_LISTEN is set; a
// setting at fault or an address in use is traced and the agent goes on
// without the HTTP face. Stop it before the workers stop.
class Face {
public:
    Face();
    ~Face();
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    void Stop();
    bool Running() const { return server_ && server_->Running(); }

private:
    std::unique_ptr<Server> server_;
};

}  // namespace http
}  // namespace hoa
