// One folder's entries, one at a time, straight from the host (including "." and "..").
#pragma once

#include <dirent.h>

#include <string>

namespace port {
namespace shell {

class DirectoryListing {
public:
    DirectoryListing() = default;
    ~DirectoryListing() { Close(); }
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // Closes any open listing first. False when the folder cannot be listed.
    bool Open(const std::string& folder);
    // The next entry's name and whether it is a folder (a link counts as what it points to);
    // false at the end or when no listing is open.
    bool Read(std::string& name, bool& isFolder);
    void Close();
    bool IsOpen() const { return dir_ != nullptr; }

private:
    DIR* dir_ = nullptr;
};

}  // namespace shell
}  // namespace port
