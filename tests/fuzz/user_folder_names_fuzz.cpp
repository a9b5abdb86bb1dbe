// Names that scripts give `fh_open` for a plain file: whatever the name, the path it is
// granted lies inside the user folder once links are followed, or there is none.
#include <limits.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "game/model/file_commands.h"
#include "game/model/game_log.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& Root() {
    static const std::string root = [] {
        const std::string folder = ks50_fuzz::ScratchFolder() + "/user_names";
        std::filesystem::create_directories(folder + "/user/notes");
        std::filesystem::create_directories(folder + "/outside");
        std::ofstream(folder + "/outside/secret.txt") << "must stay out of reach";
        std::error_code ignored;
        std::filesystem::create_directory_symlink(folder + "/outside", folder + "/user/away",
                                                  ignored);
        std::filesystem::create_symlink(folder + "/outside/secret.txt", folder + "/user/secret.txt",
                                        ignored);
        KS50::TFileSystemRoots roots;
        roots.user = (folder + "/user").c_str();
        roots.working = folder.c_str();
        KS50::SetFileSystemRoots(roots);
        char resolved[PATH_MAX];
        return std::string(realpath((folder + "/user").c_str(), resolved));
    }();
    return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = Root();
    const KS50::TString name(reinterpret_cast<const char*>(data), int(size));
    const KS50::TString granted = user_folder_path(name);
    if (granted.IsEmpty()) {
        return 0;
    }
    const std::string path(granted.CStr(), size_t(granted.ByteLength()));
    if (path.compare(0, root.size() + 1, root + "/") != 0) {
        __builtin_trap();
    }
    // Its folder, links followed, is the user folder or below it.
    char resolved[PATH_MAX];
    const std::string parent = path.substr(0, path.rfind('/'));
    if (realpath(parent.c_str(), resolved) == nullptr) {
        __builtin_trap();
    }
    const std::string real = resolved;
    if (real != root && real.compare(0, root.size() + 1, root + "/") != 0) {
        __builtin_trap();
    }
    return 0;
}
