// An X server of a test's own (Xvfb, a 1280 x 1024 screen and no window manager), found free
// and ready by the server itself (-displayfd) so that tests running beside it never share one,
// on its local socket only. Stopped with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace port_test {

class virtual_x {
public:
    virtual_x() {
        const char* server = "/usr/bin/Xvfb";
        int ready[2];
        if (access(server, X_OK) != 0 || pipe(ready) != 0) {
            return;
        }
        const std::string fd = std::to_string(ready[1]);
        // -noreset: by default the server resets when its last client leaves, and a client
        // that connects meanwhile is turned away ("x11 not available"); a program that opens
        // the display, closes it and opens it again, or the ready check below, would race it.
        const char* argv[] = {server,         "-displayfd", fd.c_str(), "-screen",  "0",
                              "1280x1024x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawn(&pid_, server, &files, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&files);
        close(ready[1]);
        if (spawned != 0) {
            pid_ = 0;
            close(ready[0]);
            return;
        }
        // The server writes its display number once it takes connections; a server that
        // fails closes the pipe.
        std::string number;
        char c = 0;
        while (read(ready[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(ready[0]);
        if (!number.empty() && Accepts(number)) {
            display = ":" + number;
        }
    }
    ~virtual_x() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    virtual_x(const virtual_x&) = delete;
    virtual_x& operator=(const virtual_x&) = delete;

    std::string display;  // empty: no server

private:
    // The number is written once the server listens; a client is only sure of it once its
    // local socket takes a connection, which a test then need not find out from the program.
    static bool Accepts(const std::string& number) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + number;
        if (path.size() >= sizeof(address.sun_path)) {
            return false;
        }
        path.copy(address.sun_path, path.size());
        const int client = socket(AF_UNIX, SOCK_STREAM, 0);
        if (client < 0) {
            return false;
        }
        const bool connected =
            connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        close(client);
        return connected;
    }

    pid_t pid_ = 0;
};

}  // namespace port_test
