// Virtual names as scripts, saved games and player input give them: resolved for reading and
// for writing against data folders that hold a few files, and read as a hidden-names list. A
// name that resolves to the disk must stay inside the folder its prefix names.
#include <cstdint>
#include <fstream>
#include <string>

#include "core/files/file_index.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

namespace {

const std::string& Root() {
    static const std::string root = [] {
        const std::string folder = ks50_fuzz::ScratchFolder() + "/roots";
        for (const char* sub : {"", "/user", "/user/Saves", "/common", "/desktop", "/work",
                                "/work/assets", "/work/assets/Scenes"}) {
            std::filesystem::create_directories(folder + sub);
        }
        std::ofstream(folder + "/user/Saves/Slot1.sav") << "save";
        std::ofstream(folder + "/work/assets/Scenes/Intro.lua") << "intro";
        std::ofstream(folder + "/outside.txt") << "must stay out of reach";
        TFileSystemRoots roots;
        roots.user = (folder + "/user").c_str();
        roots.common = (folder + "/common").c_str();
        roots.desktop = (folder + "/desktop").c_str();
        roots.working = (folder + "/work").c_str();
        roots.assets = (folder + "/work/assets").c_str();
        SetFileSystemRoots(roots);
        return folder;
    }();
    return root;
}

// Inside root: below it, and no ".." component on the way.
bool Inside(const std::string& path, const std::string& root) {
    if (path.compare(0, root.size() + 1, root + "/") != 0) {
        return false;
    }
    const std::string rest = "/" + path.substr(root.size()) + "/";
    return rest.find("/../") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ks50_fuzz::Input input = ks50_fuzz::Split(data, size);
    const std::string& root = Root();
    const TString name(reinterpret_cast<const char*>(input.data), int(input.size));
    if (input.choice & 1) {
        ReadFileList(name, (input.choice & 2) != 0);
    }
    for (bool forReading : {true, false}) {
        const TResolvedName resolved = ResolveName(name, forReading);
        if (resolved.kind == TResolvedName::kDisk &&
            !Inside(std::string(resolved.path.CStr(), size_t(resolved.path.ByteLength())), root)) {
            __builtin_trap();
        }
    }
    FileExists(name);
    NormalizeVirtualName(name);
    IsNameVisible(name);
    ClearFileIndex();
    ClearHiddenNames();
    return 0;
}
