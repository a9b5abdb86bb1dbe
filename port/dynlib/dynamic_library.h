#pragma once

#include <memory>
#include <string>

namespace port {

// The folder of the running program, ending in "/"; empty when the system does not say.
std::string ProgramFolder();

// A shared library loaded from the program's own folder or a folder below it. Code never loads
// from anywhere else: user-writable folders must not be able to put code into the process.
class DynamicLibrary {
public:
    // path: relative to the program's folder (no ".." parts), or an absolute path that lies
    // inside it. Null when the path is refused, the file is missing or the loader fails; the
    // reason then goes to *error when given.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path,
                                                std::string* error = nullptr);
    ~DynamicLibrary();

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or null.
    void* FindSymbol(const char* name) const;

    // The real path the library was loaded from.
    const std::string& Path() const { return path_; }

private:
    DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_;
    std::string path_;
};

}  // namespace port
