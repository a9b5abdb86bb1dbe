/*
 * Checks an address, then starts an external opener program on it as a separate process. The check
 * comes first inside OpenUrl, so callers need not repeat it, and a detached thread collects the
 * child. A true result therefore means that the opener started, not that a page appeared.
 */
#include "port/shell/open_url.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace port {

namespace {

// The prefix must be lower case, as only the text is folded.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    std::size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(const std::string& url) {
    std::size_t rest;
    if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() <= rest || url[rest] == '/') {
        return false;
    }
    // Unsigned, so that UTF-8 bytes from 0x80 up are not negative and taken for control
    // characters.
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool OpenUrl(const std::string& url, const std::string& opener) {
    if (!IsOpenableUrl(url)) {
        return false;
    }
    const std::string program = opener.empty() ? std::string(kDefaultUrlOpener) : opener;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                          nullptr};
    pid_t child = 0;
    const bool onPath = program.find('/') == std::string::npos;
    // Both calls return the error number itself, 0 for success.
    const int failure = onPath
                            ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ)
                            : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    if (failure != 0) {
        return false;
    }
    // The opener may take its time (it can wait for the browser); collect it in the
    // background so that it leaves no zombie behind.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace port
