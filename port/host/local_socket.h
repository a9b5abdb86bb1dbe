// Small helpers for the local (AF_UNIX) stream sockets that connect a game to its host and a
// second start of the program to the first.
#pragma once

#include <cstddef>
#include <string>

namespace port {

// True when the process at the other end of a connected local socket runs as this process's
// effective user. Anyone else is refused: the socket may be reachable by other users.
bool PeerIsSameUser(int fd);

// True when fd is a connected AF_UNIX stream socket.
bool IsConnectedLocalStream(int fd);

// Waits until fd can be read (or has hung up). False on time-out or error. A negative time
// waits for ever.
bool WaitReadable(int fd, int timeoutMilliseconds);

// Writes all bytes, waiting at most the given time for room. Never raises SIGPIPE.
bool WriteAll(int fd, const void* data, std::size_t size, int timeoutMilliseconds);

// Connects a new stream socket to the local socket at path; -1 on failure, and when the
// listener's backlog stays full for the time given (a listener that has stopped taking
// connections). A negative time waits for ever. The descriptor is blocking and not inherited
// by programs this process starts.
int ConnectLocal(const std::string& path, int timeoutMilliseconds);

// Makes fd non-blocking and not inherited by started programs.
bool MakeNonBlockingPrivate(int fd);

}  // namespace port
