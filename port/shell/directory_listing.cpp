/*
 * Wraps a host directory stream: Open starts it, Read steps through it and Close ends it. A null
 * dir_ means closed, which lets Close run repeatedly and makes Read return false before a
 * successful Open.
 */
#include "port/shell/directory_listing.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace port {
namespace shell {

bool DirectoryListing::Open(const std::string& folder) {
    Close();
    dir_ = opendir(folder.c_str());
    return dir_ != nullptr;
}

bool DirectoryListing::Read(std::string& name, bool& isFolder) {
    if (dir_ == nullptr) {
        return false;
    }
    dirent* entry = readdir(dir_);
    if (entry == nullptr) {
        return false;
    }
    name = entry->d_name;
    if (entry->d_type == DT_DIR) {
        isFolder = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        // Some file systems do not fill the type, and links need following.
        struct stat st;
        // Flags of 0 make fstatat follow links. A dangling link fails here and is reported as not
        // a folder.
        isFolder = fstatat(dirfd(dir_), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    } else {
        isFolder = false;
    }
    return true;
}

void DirectoryListing::Close() {
    if (dir_ != nullptr) {
        closedir(dir_);
        dir_ = nullptr;
    }
}

}  // namespace shell
}  // namespace port
