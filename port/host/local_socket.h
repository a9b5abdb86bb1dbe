// Small helpers for the local (AF_UNIX) stream sockets that connect a game to its host and a
// second start of the program to the first.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace port {

// One bound on a whole exchange, however often a signal or a retry cuts a wait short: each wait
// is given what is left of it, never the whole time again.
class Deadline {
public:
    // A negative time never passes.
    explicit Deadline(int milliseconds);
    // The milliseconds left, 0 once passed; -1 for a deadline that never passes (as poll(2)
    // takes it).
    int Left() const;
    bool Passed() const { return Left() == 0; }

private:
    bool forever_;
    std::chrono::steady_clock::time_point end_;
};

// True when the process at the other end of a connected local socket runs as this process's
// effective user. Anyone else is refused: the socket may be reachable by other users.
bool PeerIsSameUser(int fd);

// True when fd is a connected AF_UNIX stream socket.
bool IsConnectedLocalStream(int fd);

// Waits until fd can be read (or has hung up). False on time-out or error. A negative time
// waits for ever. Signals do not make the wait longer.
bool WaitReadable(int fd, int timeoutMilliseconds);
bool WaitReadable(int fd, const Deadline& deadline);

// Writes all bytes, waiting at most the given time for room. Never raises SIGPIPE.
bool WriteAll(int fd, const void* data, std::size_t size, int timeoutMilliseconds);

// Connects a new stream socket to the local socket at path; -1 on failure, and when for the
// time given the listener's backlog stays full (a listener that has stopped taking
// connections), or no listener is there yet (no socket, or one nobody listens on: a program
// that has just started makes its socket a moment after it took its lock). A negative time
// waits for ever. The descriptor is blocking and not inherited
// by programs this process starts.
int ConnectLocal(const std::string& path, int timeoutMilliseconds);

// Makes fd non-blocking and not inherited by started programs.
bool MakeNonBlockingPrivate(int fd);

}  // namespace port
