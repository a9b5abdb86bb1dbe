#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/string.h"

namespace KS50 {

class TFileMapData;

// Pack files (".lhp"): the four bytes "LHPK", a signed 32-bit little-endian entry count, then per
// entry a one-byte name length, the name (no terminator, "/" separators), and the member's
// offset from the start of the file and its size, both signed 32-bit little-endian. Member bytes
// lie wherever the offsets say, stored as they are.
extern const char kPackMagic[4];

struct TPackMember {
    std::string name;  // as stored
    int32_t offset = 0;
    int32_t size = 0;
};

enum class TPackCheck {
    kNotPack,    // too short for the magic, or another magic: skipped without a word
    kMalformed,  // the directory does not fit the file: refused
    kValid,
};

// Reads and checks a pack's directory from the whole file's bytes. Every member must lie inside
// the file and every directory entry inside the bytes given; problem names the first fault.
TPackCheck ReadPackDirectory(const unsigned char* data, size_t size,
                             std::vector<TPackMember>& members, std::string& problem);

// Mounts every file of a real folder whose name contains ".lhp", in ascending name order, so a
// later pack wins over an earlier one for a member name they share.
void MountPackFolder(const TString& realFolder);
// Mounts a pack given by its virtual name ("::assets/data.lhp" and the like).
bool MountPackFile(const TString& packName);
// Mounts the pack at a real path under the given pack name. Mounting a name again replaces that
// pack in place; members already open keep reading the bytes they opened.
bool MountPackFileAt(const TString& packName, const TString& realPath);

int GetMountedPackCount();
// The mapping of a mounted pack, for opening one member. known is false when no pack has that
// number; the result is null when the pack has no view, or when generation is not 0 and names
// an earlier mount of that pack number.
std::shared_ptr<const TFileMapData> GetPackMapping(int pack, uint64_t generation, bool* known);

}  // namespace KS50
