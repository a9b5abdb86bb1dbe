#include "port/host/local_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace port {

namespace {

// How often a connect to a full backlog is tried again.
constexpr int kConnectRetryMilliseconds = 10;

}  // namespace

Deadline::Deadline(int milliseconds)
    : forever_(milliseconds < 0),
      end_(std::chrono::steady_clock::now() +
           std::chrono::milliseconds(std::max(milliseconds, 0))) {}

int Deadline::Left() const {
    if (forever_) {
        return -1;
    }
    // Rounded up: a wait given the rest never ends a moment before the deadline and spins.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

bool PeerIsSameUser(int fd) {
    struct ucred credentials;
    socklen_t length = sizeof(credentials);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials)) {
        return false;
    }
    return credentials.uid == geteuid();
}

bool IsConnectedLocalStream(int fd) {
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) {
        return false;
    }
    int value = 0;
    socklen_t length = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &length) != 0 || value != AF_UNIX) {
        return false;
    }
    length = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_STREAM) {
        return false;
    }
    // A listening socket is not a channel to anyone.
    length = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) != 0 || value != 0) {
        return false;
    }
    struct sockaddr_un peer;
    socklen_t peerLength = sizeof(peer);
    return getpeername(fd, reinterpret_cast<struct sockaddr*>(&peer), &peerLength) == 0;
}

bool WaitReadable(int fd, int timeoutMilliseconds) {
    return WaitReadable(fd, Deadline(timeoutMilliseconds));
}

bool WaitReadable(int fd, const Deadline& deadline) {
    struct pollfd entry = {fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&entry, 1, deadline.Left());
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool WriteAll(int fd, const void* data, std::size_t size, int timeoutMilliseconds) {
    const Deadline deadline(timeoutMilliseconds);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            bytes += written;
            size -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.Passed()) {
                return false;
            }
            struct pollfd entry = {fd, POLLOUT, 0};
            if (poll(&entry, 1, deadline.Left()) < 0 && errno != EINTR) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

int ConnectLocal(const std::string& path, int timeoutMilliseconds) {
    struct sockaddr_un address;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Without a wait of its own: a blocking connect to a listener whose backlog is full waits
    // until the listener takes a connection, which one that is stopped never does.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    const Deadline deadline(timeoutMilliseconds);
    while (connect(fd, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        // A local socket has no connection in progress to wait on: a full backlog answers
        // EAGAIN at once, and a socket not made yet or not listening yet ENOENT or
        // ECONNREFUSED, so the connect is tried again until the time is up.
        const bool retry = error == EAGAIN || error == ENOENT || error == ECONNREFUSED;
        if (!retry || deadline.Passed()) {
            close(fd);
            return -1;
        }
        const int left = deadline.Left();
        std::this_thread::sleep_for(std::chrono::milliseconds(
            left < 0 ? kConnectRetryMilliseconds : std::min(kConnectRetryMilliseconds, left)));
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool MakeNonBlockingPrivate(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    const int descriptorFlags = fcntl(fd, F_GETFD);
    return flags >= 0 && descriptorFlags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) == 0;
}

}  // namespace port
