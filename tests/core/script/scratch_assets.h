// A scratch folder made the file system's working and assets folder for the life of the
// object; files written through it are indexed at once.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "tests/core/prefs/temp_folder.h"

namespace KS50 {
namespace test {

class TScratchAssets {
public:
    TScratchAssets() {
        TFileSystemRoots roots;
        roots.working = folder_.Path().c_str();
        roots.assets = folder_.Path().c_str();
        SetFileSystemRoots(roots);
    }
    ~TScratchAssets() {
        ClearFileIndex();
        SetFileSystemRoots(TFileSystemRoots());
    }
    TScratchAssets(const TScratchAssets&) = delete;
    TScratchAssets& operator=(const TScratchAssets&) = delete;

    // Writes a file (folders made as needed) and indexes the folder again.
    void Write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = std::filesystem::path(folder_.Path()) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        ClearFileIndex();
        IndexFolder(folder_.Path().c_str(), "");
    }
    const std::string& Path() const { return folder_.Path(); }
    std::string File(const std::string& name) const { return folder_.File(name); }

private:
    TTempFolder folder_;
};

}  // namespace test
}  // namespace KS50
