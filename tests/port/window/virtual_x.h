// An X server of a test's own (Xvfb, a 1280 x 1024 screen and no window manager), found free
// and ready by the server itself (-displayfd) so that tests running beside it never share one,
// on its local socket only. Stopped with the object. By default it stays as it is when its
// last client leaves; a test of what a resetting server does to its clients asks for the reset,
// and one that counts connections has the server write them into a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace port_test {

struct virtual_x_options {
    // Xvfb's default: the server resets when its last client leaves.
    bool reset = false;
    // When set, the server writes a line for each client that connects or leaves ("client N
    // connected from local host ( uid=U gid=G pid=P )") into this file.
    std::string connectionLog;
};

class virtual_x {
public:
    explicit virtual_x(const virtual_x_options& options = {}) {
        const char* server = "/usr/bin/Xvfb";
        int ready[2];
        if (access(server, X_OK) != 0 || pipe(ready) != 0) {
            return;
        }
        const std::string fd = std::to_string(ready[1]);
        std::vector<const char*> argv = {server, "-displayfd",   fd.c_str(),  "-screen",
                                         "0",    "1280x1024x24", "-nolisten", "tcp"};
        // -noreset: by default the server resets when its last client leaves, and a client
        // that connects meanwhile is turned away ("x11 not available"); a program that opens
        // the display, closes it and opens it again would race it.
        if (!options.reset) {
            argv.push_back("-noreset");
        }
        // Level 2 is the first that tells the connections let in, not only those refused.
        if (!options.connectionLog.empty()) {
            argv.insert(argv.end(), {"-audit", "2"});
        }
        argv.push_back(nullptr);
        const char* errors =
            options.connectionLog.empty() ? "/dev/null" : options.connectionLog.c_str();
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors,
                                         O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int spawned = posix_spawn(&pid_, server, &files, nullptr,
                                        const_cast<char* const*>(argv.data()), environ);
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

// A display nothing serves (no server's socket or lock file for it), for a start whose desktop
// does not answer; empty when every display from :97 to :199 is taken.
inline std::string UnservedDisplay() {
    for (int n = 97; n < 200; ++n) {
        const std::string number = std::to_string(n);
        std::error_code ignored;
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number, ignored) &&
            !std::filesystem::exists("/tmp/.X" + number + "-lock", ignored)) {
            return ":" + number;
        }
    }
    return std::string();
}

}  // namespace port_test
