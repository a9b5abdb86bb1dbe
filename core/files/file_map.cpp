/*
 * Maps whole files read-only into memory and shares each view by reference count. A handler never
 * remaps in place: mounting or unmounting swaps in a new mapping object, so a reader holding the
 * old one keeps valid bytes.
 */
#include "core/files/file_map.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KS50 {

bool TFileMapData::Map(const TString& realPath) {
    Close();
    if (realPath.IsEmpty())
        return false;
    int fd = open(realPath.CStr(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // An empty file is refused because mmap rejects a length of zero.
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    void* view = MAP_FAILED;
    if (ok)
        view = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping keeps the file's bytes reachable; the descriptor is not needed after it.
    close(fd);
    if (view == MAP_FAILED)
        return false;
    base_ = static_cast<const unsigned char*>(view);
    size_ = static_cast<size_t>(info.st_size);
    return true;
}

void TFileMapData::Close() {
    if (base_ != nullptr)
        munmap(const_cast<unsigned char*>(base_), size_);
    base_ = nullptr;
    size_ = 0;
}

TFileMapHandler::TFileMapHandler() : data_(std::make_shared<TFileMapData>()) {}

bool TFileMapHandler::Map(const TString& name, const TString& realPath) {
    name_ = name;
    auto data = std::make_shared<TFileMapData>();
    bool ok = data->Map(realPath);
    // Replaced even when mapping failed, so the handler then has a null base and size 0, not the
    // earlier view.
    data_ = std::move(data);
    return ok;
}

void TFileMapHandler::Unmap() {
    data_ = std::make_shared<TFileMapData>();
}

}  // namespace KS50
