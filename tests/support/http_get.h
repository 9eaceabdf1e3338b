// A plain HTTP/1.0 GET on the loopback address, for tests of the agent's
// HTTP face: the status code and the body, or status 0 when no answer came.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

struct HttpAnswer {
    int status = 0;
    std::string body;
};

// address is "127.0.0.1:<port>"; waits at most timeoutMs for each read.
inline HttpAnswer HttpGet(const std::string& address, const std::string& path, int timeoutMs = 30000) {
    HttpAnswer answer;
    size_t colon = address.rfind(':');
    if (colon == std::string::npos) return answer;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return answer;
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(std::atoi(address.c_str() + colon + 1)));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
    std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + address + "\r\n\r\n";
    std::string raw;
    if (connect(fd, reinterpret_cast<struct sockaddr*>(&to), sizeof to) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        for (;;) {
            struct pollfd one = {fd, POLLIN, 0};
            if (poll(&one, 1, timeoutMs) <= 0) break;
            char buffer[4096];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    size_t headerEnd = raw.find("\r\n\r\n");
    if (raw.compare(0, 9, "HTTP/1.1 ") != 0 && raw.compare(0, 9, "HTTP/1.0 ") != 0) return answer;
    if (headerEnd == std::string::npos) return answer;
    answer.status = std::atoi(raw.c_str() + 9);
    answer.body = raw.substr(headerEnd + 4);
    return answer;
}
