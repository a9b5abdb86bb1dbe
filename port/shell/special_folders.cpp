#include "port/shell/special_folders.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

namespace port {
namespace shell {

namespace {

const char kDefaultSharedData[] = "/var/games";
// Where all users' data goes when no shared folder is writable: apart from the user's own
// data, so that the two never hold the same file under two names.
const char kCommonDataFallback[] = "common";

std::mutex g_sharedLock;
std::string g_sharedCandidate = kDefaultSharedData;

std::string EnvAbsolute(const char* name) {
    const char* value = std::getenv(name);
    // The XDG rules: relative values are invalid and must be ignored.
    if (value == nullptr || value[0] != '/') {
        return std::string();
    }
    return value;
}

std::string HomeFolder() {
    std::string home = EnvAbsolute("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return std::string();
}

std::string StripTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// One value of user-dirs.dirs: a line KEY="value" where the value is an absolute path or
// starts with "$HOME/"; backslash escapes a character. Anything else is ignored.
std::string ReadUserDir(const std::string& key, const std::string& home) {
    std::string config = EnvAbsolute("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty()) {
            return std::string();
        }
        config = home + "/.config";
    }
    std::ifstream in(config + "/user-dirs.dirs");
    std::string line;
    std::string result;
    while (std::getline(in, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        size_t pos = start + key.size();
        if (line.compare(pos, 2, "=\"") != 0) {
            continue;
        }
        pos += 2;
        std::string value;
        bool closed = false;
        for (; pos < line.size(); ++pos) {
            char c = line[pos];
            if (c == '\\' && pos + 1 < line.size()) {
                value += line[++pos];
            } else if (c == '"') {
                closed = true;
                break;
            } else {
                value += c;
            }
        }
        if (!closed) {
            continue;
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) {
                continue;
            }
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        result = value;  // The last valid line wins, as the shell would read it.
    }
    return StripTrailingSlashes(result);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty() || path[0] != '/') {
        return false;
    }
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    return IsFolder(path);
}

std::string UserDataFolder(const std::string& home) {
    std::string data = EnvAbsolute("XDG_DATA_HOME");
    if (!data.empty()) {
        return StripTrailingSlashes(data);
    }
    return home.empty() ? std::string() : home + "/.local/share";
}

}  // namespace

void SetSharedDataCandidate(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_sharedLock);
    g_sharedCandidate = path;
}

std::string GetSpecialFolder(SpecialFolder which, bool create) {
    std::string home = HomeFolder();
    std::string folder;
    // The XDG base-directory rules ask for 0700 on the data folders it has us create.
    mode_t mode = 0700;
    switch (which) {
        case SpecialFolder::Desktop:
            folder = StripTrailingSlashes(EnvAbsolute("XDG_DESKTOP_DIR"));
            if (folder.empty()) {
                folder = ReadUserDir("XDG_DESKTOP_DIR", home);
            }
            if (folder.empty() && !home.empty()) {
                folder = home + "/Desktop";
            }
            mode = 0755;
            break;
        case SpecialFolder::UserData:
            folder = UserDataFolder(home);
            break;
        case SpecialFolder::CommonData: {
            std::string shared;
            {
                std::lock_guard<std::mutex> lock(g_sharedLock);
                shared = g_sharedCandidate;
            }
            // A system folder is never created here: it belongs to the administrator.
            if (!shared.empty() && IsFolder(shared) && access(shared.c_str(), W_OK | X_OK) == 0) {
                return StripTrailingSlashes(shared);
            }
            std::string data = UserDataFolder(home);
            if (!data.empty()) {
                folder = data + "/" + kCommonDataFallback;
            }
            break;
        }
    }
    if (folder.empty()) {
        return std::string();
    }
    if (create && !MakeFolders(folder, mode)) {
        return std::string();
    }
    return folder;
}

bool MakeFolder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0;
}

std::string FullPath(const std::string& name) {
    if (name.empty()) {
        return std::string();
    }
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else {
        std::vector<char> buffer(4096);
        while (getcwd(buffer.data(), buffer.size()) == nullptr) {
            if (errno != ERANGE || buffer.size() > (1u << 20)) {
                return std::string();
            }
            buffer.resize(buffer.size() * 2);
        }
        path = std::string(buffer.data()) + "/" + name;
    }
    // Resolve the steps by name, as the host's own full-path call does; ".." at the root stays
    // at the root.
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(pos, end - pos);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    std::string result;
    for (const std::string& part : parts) {
        result += "/" + part;
    }
    if (result.empty()) {
        result = "/";
    }
    // A name given as a folder keeps its trailing slash.
    if (path.back() == '/' && result.back() != '/') {
        result += '/';
    }
    return result;
}

}  // namespace shell
}  // namespace port
