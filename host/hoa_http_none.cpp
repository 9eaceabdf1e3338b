// The HTTP face of a build without libmicrohttpd (the Windows build): there
// is no server, and an agent told to listen says so in the trace instead of
// looking as if it served. The console stays its way in.
#include <cstdlib>

#include "hoa_http.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace hoa {
namespace http {

struct Server::Context {};

namespace {

constexpr const char* kNoServer = "this build has no HTTP server";

void TraceError(const std::string& text) {
    static RAS1_EPB epb(internal::kTraceUnit, "HttpServer");
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: %s.\n", text.c_str());
}

}  // namespace

bool ParseListen(const std::string&, std::string*, uint16_t*, std::string* error) {
    *error = kNoServer;
    return false;
}

bool SettingsFromEnvironment(Settings*, bool* enabled, std::string* error) {
    const char* listen = std::getenv("KX3_HTTP_LISTEN");
    *enabled = listen && *listen;
    if (!*enabled) return true;
    *error = std::string(kNoServer) + " (KX3_HTTP_LISTEN is set)";
    return false;
}

Server::Server() = default;
Server::~Server() = default;

bool Server::Start(const Settings&, std::string* error) {
    *error = kNoServer;
    return false;
}

void Server::Stop() {}

Face::Face() {
    Settings settings;
    bool enabled = false;
    std::string error;
    if (!SettingsFromEnvironment(&settings, &enabled, &error)) TraceError("HTTP not started: " + error);
}

Face::~Face() = default;

void Face::Stop() {}

}  // namespace http
}  // namespace hoa
