// A stand-in for the service manager's notification socket: a datagram
// socket bound to a path, whose messages the test reads (NOTIFY_SOCKET).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (bind(fd_, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~NotifySocket() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool Bound() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // The next message, or empty when none came within the limit.
    std::string Receive(std::chrono::milliseconds limit) {
        struct pollfd one = {fd_, POLLIN, 0};
        if (fd_ < 0 || poll(&one, 1, static_cast<int>(limit.count())) <= 0) return std::string();
        char buffer[4096];
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }

    // Messages until one holding text; everything received, in order, one
    // message per line. Stops at the first wait that brings nothing.
    std::string ReceiveUntil(const std::string& text, std::chrono::milliseconds limit) {
        std::string all;
        for (;;) {
            std::string message = Receive(limit);
            if (message.empty()) return all;
            all += message + "\n";
            if (message.find(text) != std::string::npos) return all;
        }
    }

private:
    std::string path_;
    int fd_ = -1;
};
