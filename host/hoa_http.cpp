// The HTTP face on libmicrohttpd: settings, the server and its connection
// handler. Every request is answered on the first call of the handler, once
// its headers are in, so no request body is ever read.
#include "hoa_http.h"

#include <microhttpd.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sodium.h>

#include "bss1.h"
#include "cry.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace hoa {
namespace http {

// Read by every connection thread: Start fills it before the daemon starts, and Stop wipes and
// frees it only after the daemon has stopped, so a handler never sees it change.
struct Server::Context {
    Endpoints* endpoints = nullptr;
    std::string user;
    std::string password;
};

namespace {

// Upper bound ReadPem puts on a certificate or key file.
constexpr size_t kMaxPemBytes = 1024 * 1024;
// Realm named in the Basic challenge that a 401 answer carries.
constexpr const char* kRealm = "kx3agent";

// One trace block for every function of the HTTP server, made on first use.
RAS1_EPB& Epb() {
    static RAS1_EPB epb(internal::kTraceUnit, "HttpServer");
    return epb;
}

void TraceError(const std::string& text) {
    if (RAS1_Sync(Epb()) & RAS1_LEVEL_ERROR) RAS1_Printf(Epb(), __LINE__, "Error: %s.\n", text.c_str());
}

void TraceDetail(const std::string& text) {
    if (RAS1_Sync(Epb()) & RAS1_LEVEL_DETAIL) RAS1_Printf(Epb(), __LINE__, "%s.\n", text.c_str());
}

// libmicrohttpd's own complaints go to the trace, never to a standard stream.
void LogToTrace(void*, const char* format, va_list arguments) {
    char text[512];
    // A longer message is cut to 511 bytes; vsnprintf always ends the text with a zero byte.
    std::vsnprintf(text, sizeof text, format, arguments);
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) text[--length] = '\0';
    if (RAS1_Sync(Epb()) & RAS1_LEVEL_DETAIL) RAS1_Printf(Epb(), __LINE__, "libmicrohttpd: %s\n", text);
}

// Reads one environment variable into *value: unset or empty leaves the default and succeeds,
// while anything but decimal digits within [low, high] fails with a reason naming the variable.
bool ParseUnsigned(const char* name, unsigned low, unsigned high, unsigned* value, std::string* error) {
    const char* text = BSS1_GetEnv(name, nullptr);
    if (!text || !*text) return true;
    char* end = nullptr;
    errno = 0;
    unsigned long parsed = std::strtoul(text, &end, 10);
    // strtoul accepts a leading minus and wraps it to a large number, so text beginning with '-'
    // is refused outright; with low 1, "0" and "5x" fail as well.
    if (*end != '\0' || errno == ERANGE || text[0] == '-' || parsed < low || parsed > high) {
        *error = std::string(name) + " \"" + text + "\" is not a whole number from " + std::to_string(low) + " to " +
                 std::to_string(high);
        return false;
    }
    *value = static_cast<unsigned>(parsed);
    return true;
}

// Reads the whole file as bytes into *text; a file that cannot be opened, is empty or exceeds
// kMaxPemBytes fails with the variable's name in the reason.
bool ReadPem(const char* variable, const std::string& file, std::string* text, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *error = std::string(variable) + ": cannot open " + file + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    *text = contents.str();
    if (text->empty() || text->size() > kMaxPemBytes) {
        *error = std::string(variable) + ": " + file + " is empty or larger than 1 MiB";
        return false;
    }
    return true;
}

// sodium_memcmp takes the same time wherever the bytes differ; it needs equal lengths, so sizes
// are compared first.
bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Called by libmicrohttpd for each query argument in request order; a missing key or value becomes
// an empty string, and MHD_YES continues the walk.
MHD_Result CollectArgument(void* target, enum MHD_ValueKind, const char* key, const char* value) {
    static_cast<Request*>(target)->query.push_back({key ? key : "", value ? value : ""});
    return MHD_YES;
}

// The body is copied into the libmicrohttpd response, which gets the content type, no-store and
// the extra headers; the local reference is released once queued. With authFailed the answer goes
// out as 401 with a Basic challenge for kRealm.
MHD_Result Answer(MHD_Connection* connection, const Response& answer, bool authFailed) {
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return MHD_NO;
    if (!answer.contentType.empty()) MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    for (const auto& header : answer.headers) MHD_add_response_header(response, header.first.c_str(), header.second.c_str());
    MHD_Result queued = authFailed ? MHD_queue_basic_auth_fail_response(connection, kRealm, response)
                                   : MHD_queue_response(connection, answer.status, response);
    MHD_destroy_response(response);
    return queued;
}

// A JSON error answer built by ErrorJson, used before a request reaches the endpoints.
Response Refusal(unsigned status, const std::string& text) {
    Response refused;
    refused.status = status;
    refused.contentType = "application/json";
    refused.body = ErrorJson(text);
    return refused;
}

// Called once the headers are in and again when the (empty) body has been
// read. GET and HEAD are answered on the second call, which keeps the
// connection open for the next request; anything else is answered at once
// and the connection closed, so that no body is ever read.
MHD_Result HandleConnection(void* cls, MHD_Connection* connection, const char* url, const char* method,
                            const char* /*version*/, const char* /*upload_data*/, size_t* upload_data_size,
                            void** state) {
    // Only its address is used, as the non-null mark in *state that the first call of a GET or
    // HEAD is done; its value is never read.
    static int headersSeen;
    Server::Context* context = static_cast<Server::Context*>(cls);
    Request request;
    request.method = method ? method : "";
    request.path = url ? url : "";
    const bool readOnly = request.method == "GET" || request.method == "HEAD";
    // First call of a GET or HEAD: a declared body is refused, otherwise the mark is set and the
    // answer waits for the second call.
    if (*state == nullptr && readOnly) {
        const bool hasBody = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH) ||
                             MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        // Content-Length or Transfer-Encoding declares a body; only a Content-Length of exactly
        // "0" passes, so "00" or a chunked GET gets 413.
        if (hasBody && !(length && std::strcmp(length, "0") == 0)) {
            context->endpoints->Count(413);
            return Answer(connection, Refusal(413, "a " + request.method + " request carries no body"), false);
        }
        *state = &headersSeen;
        return MHD_YES;
    }
    *upload_data_size = 0;  // a body is never wanted: neither read nor kept

    // Checked only when a user is configured and never for /healthz; other methods skip it and
    // reach Handle, which answers them 405.
    if (readOnly && !context->user.empty() && request.path != "/healthz") {
        char* password = nullptr;
        char* user = MHD_basic_auth_get_username_password(connection, &password);
        // Both user and password must match; without an Authorization header both come back null
        // and the request is refused.
        bool allowed = user && password && SameSecret(user, context->user) && SameSecret(password, context->password);
        if (password) {
            // The decoded password is wiped before its buffer goes back to libmicrohttpd.
            sodium_memzero(password, std::strlen(password));
            MHD_free(password);
        }
        if (user) MHD_free(user);
        if (!allowed) {
            context->endpoints->Count(401);
            return Answer(connection, Refusal(401, "authentication required"), true);
        }
    }
    // Query arguments and the Accept header are read only after authentication has passed.
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectArgument, &request);
    if (const char* accept = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT))
        request.accept = accept;
    return Answer(connection, context->endpoints->Handle(request), false);
}

// Enough descriptors for every connection besides what the agent and its
// virtual machine hold; without them accepting fails under load.
unsigned FitDescriptorLimit(unsigned connections) {
    // Descriptors kept beyond one per connection for the rest of the process.
    constexpr rlim_t kReserve = 256;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return connections;
    // With 1024 connections, 1280 descriptors are wanted; a soft limit of 1024 under a hard limit
    // of 4096 is raised to 1280 and all 1024 connections stay.
    rlim_t wanted = connections + kReserve;
    if (limit.rlim_cur < wanted) {
        struct rlimit raised = limit;
        // The soft limit rises at most to the hard limit, unless the hard limit is unlimited.
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur < wanted) {
        // When the limit stays short, e.g. 1024 with 1280 wanted, connections fall to 1024 - 256 =
        // 768; a limit of 512 or less gives 64.
        unsigned fitted = limit.rlim_cur > 2 * kReserve ? static_cast<unsigned>(limit.rlim_cur - kReserve) : 64;
        TraceError("only " + std::to_string(limit.rlim_cur) + " file descriptors: at most " + std::to_string(fitted) +
                   " HTTP connections");
        return std::min(connections, fitted);
    }
    return connections;
}

}  // namespace

// Splits at the last colon so an IPv6 address keeps its own: "[::1]:8080" gives host "::1" and
// port 8080, while "::1:8080" is refused for lacking brackets, and an empty host or port is
// refused as well.
bool ParseListen(const std::string& text, std::string* host, uint16_t* port, std::string* error) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        *error = "KX3_HTTP_LISTEN \"" + text + "\" is not host:port";
        return false;
    }
    std::string name = text.substr(0, colon);
    if (name.front() == '[') {
        // "[]" is too short to hold an address, and "[::1" without its closing bracket fails here
        // too.
        if (name.size() < 3 || name.back() != ']') {
            *error = "KX3_HTTP_LISTEN \"" + text + "\": an IPv6 address stands in brackets";
            return false;
        }
        name = name.substr(1, name.size() - 2);
    } else if (name.find(':') != std::string::npos) {
        *error = "KX3_HTTP_LISTEN \"" + text + "\": an IPv6 address stands in brackets";
        return false;
    }
    std::string digits = text.substr(colon + 1);
    // At most five digits keeps stoul from throwing on long input; "65536" passes that check and
    // fails the range check.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(digits) > 65535) {
        *error = "KX3_HTTP_LISTEN \"" + text + "\": port " + digits + " is not a number from 0 to 65535";
        return false;
    }
    *host = name;
    *port = static_cast<uint16_t>(std::stoul(digits));
    return true;
}

// Reads the variables in order and stops at the first fault; without KX3_HTTP_LISTEN it succeeds
// with *enabled false, and unset numeric variables keep the defaults of Settings.
bool SettingsFromEnvironment(Settings* settings, bool* enabled, std::string* error) {
    const char* listen = BSS1_GetEnv("KX3_HTTP_LISTEN", nullptr);
    *enabled = listen && *listen;
    if (!*enabled) return true;
    if (!ParseListen(listen, &settings->host, &settings->port, error)) return false;
    if (!ParseUnsigned("KX3_HTTP_MAX_CONNECTIONS", 1, 100000, &settings->maxConnections, error)) return false;
    if (!ParseUnsigned("KX3_HTTP_TIMEOUT", 1, 3600, &settings->timeoutSeconds, error)) return false;
    const char* metrics = BSS1_GetEnv("KX3_HTTP_METRICS", nullptr);
    // An unset KX3_HTTP_METRICS becomes empty, which Endpoints reads as the tables registered to
    // be scraped by default.
    settings->metricsTables = metrics ? metrics : "";

    const char* user = BSS1_GetEnv("KX3_HTTP_USER", nullptr);
    const char* password = BSS1_GetEnv("KX3_HTTP_PASSWORD", nullptr);
    const bool hasUser = user && *user, hasPassword = password && *password;
    // User and password are set together or not at all, as are certificate and key below.
    if (hasUser != hasPassword) {
        *error = hasUser ? "KX3_HTTP_USER is set without KX3_HTTP_PASSWORD" : "KX3_HTTP_PASSWORD is set without KX3_HTTP_USER";
        return false;
    }
    if (hasUser) {
        // Basic authentication joins user and password with ':', so a colon in the user name could
        // not be split back out.
        if (std::strchr(user, ':')) {
            *error = "KX3_HTTP_USER holds ':', which Basic authentication cannot carry";
            return false;
        }
        // KX3_HTTP_PASSWORD holds cipher text; CRY_Decrypt gets a writable copy, and the plain
        // text it returns is copied into settings and released with CRY_Free.
        std::string cipher = password;
        char* plain = nullptr;
        int plainLength = 0;
        int rc = CRY_Decrypt(&cipher[0], static_cast<int>(cipher.size()), &plain, &plainLength);
        if (rc != CRY_OK || !plain) {
            *error = "KX3_HTTP_PASSWORD cannot be decrypted: " + std::string(cry::ErrorText(rc));
            return false;
        }
        settings->user = user;
        settings->password.assign(plain, static_cast<size_t>(plainLength));
        CRY_Free(plain);
    }

    const char* cert = BSS1_GetEnv("KX3_HTTP_TLS_CERT", nullptr);
    const char* key = BSS1_GetEnv("KX3_HTTP_TLS_KEY", nullptr);
    const bool hasCert = cert && *cert, hasKey = key && *key;
    if (hasCert != hasKey) {
        *error = hasCert ? "KX3_HTTP_TLS_CERT is set without KX3_HTTP_TLS_KEY" : "KX3_HTTP_TLS_KEY is set without KX3_HTTP_TLS_CERT";
        return false;
    }
    if (hasCert) {
        settings->certFile = cert;
        settings->keyFile = key;
    }
    return true;
}

Server::Server() = default;

Server::~Server() { Stop(); }

// Stops any earlier daemon, then resolves the address, reads the TLS files, builds the handler
// context and starts the daemon; each failure returns false with the reason and no daemon running.
bool Server::Start(const Settings& settings, std::string* error) {
    Stop();
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as a decimal string, and AI_NUMERICSERV stops getaddrinfo from looking it
    // up as a service name.
    hints.ai_flags = AI_NUMERICSERV;
    struct addrinfo* found = nullptr;
    std::string service = std::to_string(settings.port);
    int rc = getaddrinfo(settings.host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0 || !found) {
        *error = "KX3_HTTP_LISTEN: cannot resolve " + settings.host + ": " + gai_strerror(rc);
        return false;
    }
    struct sockaddr_storage address;
    std::memset(&address, 0, sizeof address);
    // Only the first address getaddrinfo returns is used; its family decides the IPv6 flag below.
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    const bool ipv6 = found->ai_family == AF_INET6;
    freeaddrinfo(found);

    std::string certPem, keyPem;
    const bool tls = !settings.certFile.empty();
    if (tls) {
        if (!MHD_is_feature_supported(MHD_FEATURE_TLS)) {
            *error = "KX3_HTTP_TLS_CERT: this libmicrohttpd has no TLS";
            return false;
        }
        if (!ReadPem("KX3_HTTP_TLS_CERT", settings.certFile, &certPem, error)) return false;
        if (!ReadPem("KX3_HTTP_TLS_KEY", settings.keyFile, &keyPem, error)) return false;
    }

    // The context has to point at live endpoints before the daemon can call the handler.
    endpoints_ = std::make_unique<Endpoints>(settings.metricsTables);
    context_ = std::make_unique<Context>();
    context_->endpoints = endpoints_.get();
    context_->user = settings.user;
    context_->password = settings.password;

    // Fewer than asked for when the descriptor limit cannot be raised far enough.
    const unsigned connections = FitDescriptorLimit(settings.maxConnections);
    // A thread per connection: an answer waits for its sample on that
    // thread, and a pool thread that has accepted two connections at once
    // (it takes up to ten a wake) answered the second only after the first,
    // so two samples asked for at once ran one after the other.
    unsigned int flags = MHD_USE_AUTO_INTERNAL_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_ERROR_LOG;
    // An IPv6 socket address needs the IPv6 mode, and TLS needs its flag besides the certificate
    // options.
    if (ipv6) flags |= MHD_USE_IPv6;
    if (tls) flags |= MHD_USE_TLS;
    // Without TLS the two certificate entries become MHD_OPTION_END and end the array there; the
    // listening address, port included, comes from MHD_OPTION_SOCK_ADDR.
    struct MHD_OptionItem options[] = {
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&LogToTrace), nullptr},
        {MHD_OPTION_SOCK_ADDR, 0, &address},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(connections), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(settings.timeoutSeconds), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(settings.memoryPerConnection), nullptr},
        {MHD_OPTION_LISTENING_ADDRESS_REUSE, 1, nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, tls ? &certPem[0] : nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, tls ? &keyPem[0] : nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    daemon_ = MHD_start_daemon(flags, settings.port, nullptr, nullptr, &HandleConnection, context_.get(),
                               MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    // The key text held here is wiped whether or not the daemon started.
    sodium_memzero(&keyPem[0], keyPem.size());
    if (!daemon_) {
        *error = "cannot serve HTTP on " + settings.host + ":" + service +
                 (tls ? " (address in use, or a certificate or key that does not fit)" : " (address in use?)");
        // On failure the endpoints and context go too, so Running() stays false and no half-built
        // state remains.
        endpoints_.reset();
        context_.reset();
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    // With port 0 the system picks a free port, so the bound port is asked for and Port() reports
    // it.
    port_ = info ? info->port : settings.port;
    TraceDetail("Serving HTTP" + std::string(tls ? "S" : "") + " on " + settings.host + ":" + std::to_string(port_) +
                ", metrics of " + std::to_string(endpoints_->MetricsTables().size()) + " tables");
    return true;
}

// The daemon is stopped before the context is freed because its connection threads read the
// context until MHD_stop_daemon returns; a second call finds nothing left to stop.
void Server::Stop() {
    if (daemon_) {
        MHD_stop_daemon(daemon_);
        daemon_ = nullptr;
        TraceDetail("HTTP stopped");
    }
    // The password copy is wiped before its memory is freed.
    if (context_) sodium_memzero(&context_->password[0], context_->password.size());
    context_.reset();
    endpoints_.reset();
    port_ = 0;
}

// Reads the settings and starts a server only when KX3_HTTP_LISTEN is set and every setting is
// sound; a failure is traced and leaves server_ empty, so Running() is false and the agent carries
// on.
Face::Face() {
    Settings settings;
    bool enabled = false;
    std::string error;
    if (!SettingsFromEnvironment(&settings, &enabled, &error)) {
        TraceError("HTTP not started: " + error);
    } else if (enabled) {
        server_ = std::make_unique<Server>();
        if (!server_->Start(settings, &error)) {
            TraceError("HTTP not started: " + error);
            server_.reset();
        }
    }
    // The server keeps its own copy; this one goes.
    if (!settings.password.empty()) sodium_memzero(&settings.password[0], settings.password.size());
}

Face::~Face() { Stop(); }

void Face::Stop() {
    if (server_) server_->Stop();
    server_.reset();
}

}  // namespace http
}  // namespace hoa
