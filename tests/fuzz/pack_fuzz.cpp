// Pack files: the directory reader on the bytes, then the same bytes mounted from disk and every
// member read through the file layer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/files/pack_file.h"
#include "tests/fuzz/fuzz_support.h"

using namespace KS50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TPackMember> members;
    std::string problem;
    if (ReadPackDirectory(data, size, members, problem) == TPackCheck::kValid) {
        // A directory called valid promises that every member lies inside the file.
        for (const TPackMember& member : members) {
            if (member.offset < 0 || member.size < 0 ||
                uint64_t(member.offset) + uint64_t(member.size) > size) {
                __builtin_trap();
            }
        }
    }

    const std::string path = ks50_fuzz::WriteScratchFile("input.lhp", data, size);
    ClearFileIndex();
    if (MountPackFileAt("fuzz.lhp", path.c_str())) {
        TString name;
        char buffer[4096];
        while (FindNextIndexedFile("", name, true)) {
            TFile file;
            if (!file.Open(name, kFileRead)) {
                continue;
            }
            while (file.Read(buffer, sizeof buffer) > 0) {
            }
        }
    }
    ClearFileIndex();
    return 0;
}
