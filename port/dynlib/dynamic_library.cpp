/*
 * Loads shared libraries, but only from the program's own folder and those below it. Open turns
 * both the folder and the requested path into real paths, compares them, and only then calls
 * dlopen. The resulting object owns the handle, so addresses from FindSymbol must not be used
 * after it is destroyed.
 */
#include "port/dynlib/dynamic_library.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace port {

namespace {

// Empty means failure, which includes a path that does not exist; Open relies on that for both of
// its lookups.
std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) {
        return std::string();
    }
    return resolved;
}

// Compares whole steps between slashes, so "a/../b" matches and "a..b" does not.
bool HasParentStep(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (path.compare(start, end - start, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

}  // namespace

std::string ProgramFolder() {
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return std::string();
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return path.substr(0, slash + 1);
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::string& path, std::string* error) {
    const std::string folder = RealPath(ProgramFolder());
    if (folder.empty()) {
        SetError(error, "the program's folder is unknown");
        return nullptr;
    }
    if (path.empty() || HasParentStep(path)) {
        SetError(error, "refused library path: " + path);
        return nullptr;
    }
    // A relative path starts at the program's folder, not at the working directory.
    const std::string candidate = path[0] == '/' ? path : folder + "/" + path;
    // Resolving links before the check keeps a link inside the folder from pointing outside.
    const std::string real = RealPath(candidate);
    if (real.empty()) {
        SetError(error, "no such library: " + candidate);
        return nullptr;
    }
    // The slash belongs to the comparison: without it, "/opt/app" would also accept
    // "/opt/app2/x.so".
    if (real.compare(0, folder.size() + 1, folder + "/") != 0) {
        SetError(error, "refused library outside the program's folder: " + real);
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols from resolving those of libraries loaded later.
    void* handle = dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* reason = dlerror();
        SetError(error, reason ? reason : "cannot load " + real);
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle, real));
}

DynamicLibrary::~DynamicLibrary() {
    dlclose(handle_);
}

void* DynamicLibrary::FindSymbol(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    return dlsym(handle_, name);
}

}  // namespace port
