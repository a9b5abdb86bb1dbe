// Opens web pages in the user's browser. Only http and https addresses are opened, and the
// opener is started directly (no shell), so an address from game data can neither run a
// command nor open a local file or program.
#pragma once

#include <string>

namespace port {

// The desktop's opener, found on the PATH.
constexpr char kDefaultUrlOpener[] = "xdg-open";

// True for an http or https address (scheme in any case) with something after "//" and no
// control characters.
bool IsOpenableUrl(const std::string& url);

// Starts the opener with the address as its one argument and returns without waiting for it.
// opener: a program path, or a name looked up on the PATH; empty for kDefaultUrlOpener. False
// when the address is refused or the opener could not be started.
bool OpenUrl(const std::string& url, const std::string& opener = std::string());

}  // namespace port
