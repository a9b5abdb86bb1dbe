#include "core/files/pack_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/debug/log.h"
#include "core/files/disk_file_data.h"
#include "core/files/file_index.h"
#include "core/files/file_map.h"
#include "core/files/resolved_name.h"
#include "core/text/format.h"
#include "core/thread/mutex.h"
#include "port/shell/directory_listing.h"

namespace KS50 {

const char kPackMagic[4] = {'L', 'H', 'P', 'K'};

namespace {

// Smallest directory entry: the length byte, an empty name, the offset and the size.
constexpr size_t kMinEntryBytes = 1 + 4 + 4;
constexpr size_t kHeaderBytes = 8;

TMutex& PackLock() {
    static TMutex* lock = new TMutex();  // lives until exit: members may be opened at any time
    return *lock;
}

// Indexed by pack number in mount order; an entry is replaced in place, never removed.
std::vector<TFileMapHandler>& MountedPacks() {
    static auto* packs = new std::vector<TFileMapHandler>();
    return *packs;
}

uint64_t gNextGeneration = 1;  // guarded by the pack lock

int32_t ReadInt32(const unsigned char* p) {
    uint32_t value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    return static_cast<int32_t>(value);
}

// Member names become index keys: one that looks like a data-folder or "::" name, or that climbs
// out of the assets namespace, would stand in for files that are not the pack's to give.
bool IsSafeMemberName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

TPackCheck ReadPackDirectory(const unsigned char* data, size_t size,
                             std::vector<TPackMember>& members, std::string& problem) {
    members.clear();
    if (data == nullptr || size < sizeof kPackMagic ||
        std::memcmp(data, kPackMagic, sizeof kPackMagic) != 0) {
        return TPackCheck::kNotPack;
    }
    if (size < kHeaderBytes) {
        problem = "truncated header";
        return TPackCheck::kMalformed;
    }
    int32_t count = ReadInt32(data + 4);
    // Every entry takes at least a few bytes, so the count is bounded by the file before anything
    // is reserved for it.
    if (count < 0 || static_cast<size_t>(count) > (size - kHeaderBytes) / kMinEntryBytes) {
        problem = "entry count does not fit the file";
        return TPackCheck::kMalformed;
    }
    members.reserve(static_cast<size_t>(count));
    size_t at = kHeaderBytes;
    for (int32_t i = 0; i < count; ++i) {
        if (size - at < 1) {
            problem = "directory runs past the end of the file";
            return TPackCheck::kMalformed;
        }
        size_t length = data[at++];
        if (size - at < length + 8) {
            problem = "directory runs past the end of the file";
            return TPackCheck::kMalformed;
        }
        TPackMember member;
        member.name.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        member.offset = ReadInt32(data + at);
        member.size = ReadInt32(data + at + 4);
        at += 8;
        if (member.offset < 0 || member.size < 0 ||
            static_cast<uint64_t>(member.offset) + static_cast<uint64_t>(member.size) > size) {
            problem = "member " + member.name + " lies outside the file";
            return TPackCheck::kMalformed;
        }
        members.push_back(std::move(member));
    }
    return TPackCheck::kValid;
}

void MountPackFolder(const TString& realFolder) {
    std::vector<TString> names;
    port::shell::DirectoryListing listing;
    listing.Open(realFolder.CStr());
    std::string name;
    bool isFolder = false;
    while (listing.Read(name, isFolder)) {
        if (!isFolder && name.find(".lhp") != std::string::npos) {
            names.push_back(TString(name.c_str(), static_cast<int>(name.size())));
        }
    }
    std::sort(names.begin(), names.end());
    std::string folder = realFolder.CStr();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    for (const TString& file : names) {
        TString path((folder + file.CStr()).c_str());
        MountPackFileAt(path, path);
    }
}

bool MountPackFile(const TString& packName) {
    TResolvedName resolved = ResolveName(packName, true);
    if (resolved.kind != TResolvedName::kDisk)
        return false;
    return MountPackFileAt(packName, resolved.path);
}

bool MountPackFileAt(const TString& packName, const TString& realPath) {
    // Index first, then packs: the order every path of the file layer takes them in.
    TLock indexLock(GetFileIndexLock(), -1);
    TLock packLock(PackLock(), -1);
    std::vector<TFileMapHandler>& packs = MountedPacks();

    size_t number = packs.size();
    for (size_t i = 0; i < packs.size(); ++i) {
        if (packs[i].GetName() == packName) {
            number = i;
            // Index entries of the earlier mount stop opening; members already open keep theirs.
            packs[i].Unmap();
            packs[i].SetGeneration(gNextGeneration++);
            break;
        }
    }

    // A file too short for the magic is no pack, like one with another magic: skipped silently.
    struct stat info;
    if (stat(realPath.CStr(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size < static_cast<off_t>(sizeof kPackMagic) || !PathAccess(realPath, 4)) {
        return false;
    }

    TFileMapHandler handler;
    handler.SetGeneration(gNextGeneration++);
    std::vector<TPackMember> members;
    std::string problem;
    TPackCheck check = TPackCheck::kMalformed;
    if (!handler.Map(packName, realPath)) {
        Log(Format("Failed to open flat file %s", packName));
    } else {
        check = ReadPackDirectory(handler.GetBase(), handler.GetSize(), members, problem);
        if (check == TPackCheck::kNotPack)
            return false;
        if (check == TPackCheck::kMalformed) {
            Log(Format("Refused pack file %s: %s", packName, TString(problem.c_str())));
            handler.Unmap();
            members.clear();  // a damaged directory gives nothing, not the entries before the fault
        }
    }

    for (const TPackMember& member : members) {
        TString memberName(member.name.c_str(), static_cast<int>(member.name.size()));
        TString name = NormalizeVirtualName(memberName);
        if (member.name.find('\0') != std::string::npos || !IsSafeMemberName(name.CStr())) {
            Log(Format("Skipped pack member %s of %s: unsafe name", memberName, packName));
            continue;
        }
        AddResolvedName(name,
                        TResolvedName::PackMember(static_cast<int>(number), handler.GetGeneration(),
                                                  member.offset, member.size));
    }

    if (number == packs.size()) {
        packs.push_back(handler);
    } else {
        packs[number] = handler;
    }
    return check == TPackCheck::kValid;
}

int GetMountedPackCount() {
    TLock lock(PackLock(), -1);
    return static_cast<int>(MountedPacks().size());
}

std::shared_ptr<const TFileMapData> GetPackMapping(int pack, uint64_t generation, bool* known) {
    TLock lock(PackLock(), -1);
    const std::vector<TFileMapHandler>& packs = MountedPacks();
    *known = pack >= 0 && static_cast<size_t>(pack) < packs.size();
    if (!*known)
        return nullptr;
    const TFileMapHandler& handler = packs[static_cast<size_t>(pack)];
    if (generation != 0 && generation != handler.GetGeneration())
        return nullptr;
    return handler.GetData();
}

}  // namespace KS50
