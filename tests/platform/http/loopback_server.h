// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request's exact bytes and
// answers each with what the test's handler returns. Each connection gets one reply and is
// closed. The server listens on an ephemeral port until it is destroyed.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace net_test {

struct Request {
    std::string raw;   // head and body as received
    std::string head;  // request line and headers, up to the blank line
    std::string body;
    std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
    bool HasHeader(const std::string& line) const {
        return head.find("\r\n" + line + "\r\n") != std::string::npos;
    }
};

struct Reply {
    Reply() = default;
    Reply(int status, std::string body, bool stall = false, std::string headers = {})
        : status(status), body(std::move(body)), stall(stall), headers(std::move(headers)) {}

    int status = 200;
    std::string body;
    bool stall = false;   // send nothing and hold the connection open until the server stops
    std::string headers;  // further header lines, each ending in "\r\n"
};

// Binds the socket to port on 127.0.0.1 (0: any free port); the port bound, or -1.
inline int BindLoopback(int fd, int port = 0) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

inline std::string LoopbackUrl(int port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// A port on which nothing listens, for as long as the object lives: the socket is bound and
// never listens, so a connection to it is refused and no other socket can take the port
// meanwhile. (A port bound and closed again may be taken at once by a server of a test running
// beside this one.)
class RefusingPort {
public:
    RefusingPort() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = BindLoopback(fd_);
        EXPECT_GT(port_, 0);
    }
    ~RefusingPort() {
        if (fd_ >= 0)
            close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return LoopbackUrl(port_, path); }

private:
    int fd_ = -1;
    int port_ = 0;
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        // No proxy may carry a test's request off the machine.
        setenv("no_proxy", "*", 1);
        setenv("NO_PROXY", "*", 1);
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        port_ = BindLoopback(listener_);
        listen(listener_, 16);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~LoopbackServer() {
        stop_ = true;
        acceptor_.join();
        for (std::thread& connection : connections_) {
            connection.join();
        }
        close(listener_);
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const { return LoopbackUrl(port_, path); }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    int RequestCount() {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(requests_.size());
    }

private:
    void AcceptLoop() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                connections_.emplace_back([this, fd] { Serve(fd); });
            }
        }
    }

    bool ReadSome(int fd, std::string& into) {
        while (!stop_) {
            pollfd waiting{fd, POLLIN, 0};
            const int ready = poll(&waiting, 1, 20);
            if (ready < 0) {
                return false;
            }
            if (ready == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0) {
                return false;
            }
            into.append(buffer, std::size_t(got));
            return true;
        }
        return false;
    }

    void Serve(int fd) {
        Request request;
        std::size_t headEnd;
        while ((headEnd = request.raw.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadSome(fd, request.raw)) {
                close(fd);
                return;
            }
        }
        request.head = request.raw.substr(0, headEnd + 2);
        std::size_t contentLength = 0;
        const std::size_t field = request.head.find("Content-Length: ");
        if (field != std::string::npos) {
            contentLength = std::strtoul(request.head.c_str() + field + 16, nullptr, 10);
        }
        while (request.raw.size() < headEnd + 4 + contentLength) {
            if (!ReadSome(fd, request.raw)) {
                break;
            }
        }
        request.body = request.raw.substr(headEnd + 4);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        const Reply reply = handler_(request);
        if (reply.stall) {
            while (!stop_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            const std::string text = "HTTP/1.1 " + std::to_string(reply.status) +
                                     " X\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                     "\r\nConnection: close\r\n" + reply.headers + "\r\n" +
                                     reply.body;
            std::size_t sent = 0;
            while (sent < text.size()) {
                const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    break;
                }
                sent += std::size_t(n);
            }
        }
        close(fd);
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

}  // namespace net_test
