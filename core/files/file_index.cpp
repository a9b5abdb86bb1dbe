#include "core/files/file_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/files/disk_file_data.h"
#include "core/files/file.h"
#include "core/files/pack_file.h"
#include "core/settings/settings.h"
#include "core/thread/mutex.h"
#include "port/shell/directory_listing.h"

namespace KS50 {

namespace {

const char kHiddenNamesFile[] = "final.txt";
const char kPreReleaseHiddenNamesFile[] = "dawnsight.txt";
// A hidden-names file this large is not one; it is ignored rather than read.
constexpr int kMaxHiddenNamesFileBytes = 100000;
const char kAssetsPrefix[] = "assets/";
const char kWorkingPrefix[] = "::";
// Set by the main entry when the program runs inside a host's window.
const char kHostedSetting[] = "activex";

struct TFileSystemState {
    std::map<TString, TResolvedName> index;
    TFileSystemRoots roots;
    bool preRelease = false;
    bool hosted = false;
    std::function<void()> startupHook;
};

// The locks and the state live until exit: files may be opened from any thread at any time,
// also while static objects are being torn down.
TMutex& IndexLock() {
    static TMutex* lock = new TMutex();
    return *lock;
}

TMutex& HiddenLock() {
    static TMutex* lock = new TMutex();
    return *lock;
}

TFileSystemState& State() {
    static auto* state = new TFileSystemState();
    return *state;
}

std::set<TString>& HiddenNames() {
    static auto* names = new std::set<TString>();
    return *names;
}

TString ToTString(const std::string& text) {
    return TString(text.c_str(), static_cast<int>(text.size()));
}

std::string SlashesOnly(const char* text) {
    std::string result(text);
    for (char& c : result) {
        if (c == '\\')
            c = '/';
    }
    return result;
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& rest) {
    if (folder.empty())
        return rest;
    if (folder.back() == '/')
        return folder + rest;
    return folder + "/" + rest;
}

// A path inside a data folder or the working folder must stay there: no climbing with "..", no
// absolute remainder, no drive letter. Names arrive from scripts, saved games and player input.
bool IsConfinedRest(const std::string& rest) {
    if (rest.empty() || rest[0] == '/')
        return false;
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        return false;
    }
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        if (end - start == 2 && rest.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The real path of rest below root, each component taking the case it has on disk when the name
// differs from it only in case. Components that do not exist yet keep the case they were given.
std::string FindRealCase(const std::string& root, const std::string& rest) {
    std::string exact = JoinPath(root, rest);
    if (Exists(exact))
        return exact;
    std::string current = root;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string::npos)
            end = rest.size();
        std::string component = rest.substr(start, end - start);
        std::string candidate = JoinPath(current, component);
        if (!component.empty() && !Exists(candidate)) {
            std::string wanted = LowerAscii(component);
            port::shell::DirectoryListing listing;
            listing.Open(current.empty() ? "." : current);
            std::string entry;
            bool isFolder = false;
            bool found = false;
            while (listing.Read(entry, isFolder)) {
                if (LowerAscii(entry) == wanted) {
                    candidate = JoinPath(current, entry);
                    found = true;
                    break;
                }
            }
            if (!found) {
                return end < rest.size() ? JoinPath(candidate, rest.substr(end + 1)) : candidate;
            }
        }
        current = candidate;
        start = end + 1;
    }
    return current;
}

std::string AssetsFolderLocked() {
    TFileSystemState& state = State();
    if (state.roots.assets.IsNotEmpty())
        return state.roots.assets.CStr();
    return JoinPath(state.roots.working.CStr(), "assets");
}

bool IsVisibleLocked(const std::string& lowerName) {
    return HiddenNames().count(ToTString(lowerName)) == 0;
}

// The folders on the way down from where a walk started, by identity: a link back to one of
// them would otherwise make the walk go round until paths grow too long.
using TFolderTrail = std::vector<std::pair<dev_t, ino_t>>;

// Walks one real folder into the index. The index and hidden-names locks are held by the caller.
// Packs are mounted only from the assets tree: their members take bare asset names (scripts
// among them), which a pack dropped into a player-writable data folder must not supply.
void IndexTree(const std::string& realFolder, const std::string& virtualFolder, bool mountPacks,
               TFolderTrail& trail) {
    struct stat folderInfo;
    if (stat(realFolder.c_str(), &folderInfo) != 0)
        return;
    const std::pair<dev_t, ino_t> identity(folderInfo.st_dev, folderInfo.st_ino);
    if (std::find(trail.begin(), trail.end(), identity) != trail.end())
        return;
    trail.push_back(identity);
    if (mountPacks)
        MountPackFolder(ToTString(realFolder));
    std::map<TString, TResolvedName>& index = State().index;
    port::shell::DirectoryListing listing;
    listing.Open(realFolder);
    std::string entry;
    bool isFolder = false;
    while (listing.Read(entry, isFolder)) {
        if (entry == "." || entry == "..")
            continue;
        std::string lowerEntry = LowerAscii(entry);
        std::string virtualName = virtualFolder + lowerEntry;
        if (!IsVisibleLocked(virtualName))
            continue;
        std::string realPath = JoinPath(realFolder, entry);
        if (isFolder) {
            if (lowerEntry == ".svn" || lowerEntry == ".cvs")
                continue;
            IndexTree(realPath, virtualName + "/", mountPacks, trail);
        } else {
            index[ToTString(virtualName)] = TResolvedName::Disk(ToTString(realPath));
        }
    }
    trail.pop_back();
}

struct TDataPrefix {
    const char* prefix;
    TString TFileSystemRoots::*folder;
};

const TDataPrefix kDataPrefixes[] = {
    {"user:", &TFileSystemRoots::user},
    {"common:", &TFileSystemRoots::common},
    {"desktop:", &TFileSystemRoots::desktop},
};

}  // namespace

void SetFileSystemRoots(const TFileSystemRoots& roots) {
    TLock lock(IndexLock(), -1);
    TFileSystemState& state = State();
    // Names under a folder that moved were resolved into the old one: they must be found again,
    // or a file written after the move would land in the old folder.
    for (const TDataPrefix& data : kDataPrefixes) {
        if (state.roots.*data.folder == roots.*data.folder) {
            continue;
        }
        for (auto entry = state.index.begin(); entry != state.index.end();) {
            entry = StartsWith(entry->first.CStr(), data.prefix) ? state.index.erase(entry)
                                                                 : std::next(entry);
        }
    }
    state.roots = roots;
}

TFileSystemRoots GetFileSystemRoots() {
    TLock lock(IndexLock(), -1);
    TFileSystemRoots roots = State().roots;
    roots.assets = ToTString(AssetsFolderLocked());
    return roots;
}

void SetPreReleaseFeedback(bool on) {
    TLock lock(IndexLock(), -1);
    State().preRelease = on;
}

void SetHostedFileSystem(bool hosted) {
    TLock lock(IndexLock(), -1);
    State().hosted = hosted;
}

void SetFileSystemStartupHook(std::function<void()> hook) {
    TLock lock(IndexLock(), -1);
    State().startupHook = std::move(hook);
}

void InitFileSystemLocks() {
    IndexLock();
    HiddenLock();
}

TMutex& GetFileIndexLock() {
    return IndexLock();
}

TString NormalizeVirtualName(const TString& name) {
    return ToTString(LowerAscii(SlashesOnly(name.CStr())));
}

void InitFileSystem() {
    InitFileSystemLocks();
    std::function<void()> hook;
    std::string hiddenNamesPath;
    std::string assets, user, common;
    bool hosted = false;
    {
        TLock lock(IndexLock(), -1);
        TFileSystemState& state = State();
        hook = state.startupHook;
        hiddenNamesPath =
            JoinPath(state.roots.working.CStr(),
                     state.preRelease ? kPreReleaseHiddenNamesFile : kHiddenNamesFile);
        assets = AssetsFolderLocked();
        user = state.roots.user.CStr();
        common = state.roots.common.CStr();
        hosted = state.hosted;
    }
    // The main entry publishes hosted mode as a setting; the explicit switch serves callers
    // that decide it before the settings exist.
    hosted = hosted || TSettings::Get(kHostedSetting, TString()) == "1";
    if (hook)
        hook();

    // The hidden-names file is a plain file of the working folder, read before any virtual name
    // exists; it is never looked up through the index it shapes.
    TDiskFileData list;
    if (list.Open(ToTString(hiddenNamesPath), kFileRead)) {
        int size = list.GetSize();
        if (size > 0 && size < kMaxHiddenNamesFileBytes) {
            std::string text(static_cast<size_t>(size), '\0');
            if (list.Read(&text[0], size) == size)
                ReadFileList(ToTString(text), true);
        }
    }

    IndexFolder(ToTString(assets), TString());
    if (hosted)
        return;
    if (!user.empty())
        IndexFolder(ToTString(user), TString("user:"));
    if (!common.empty())
        IndexFolder(ToTString(common), TString("common:"));
}

void IndexFolder(const TString& realFolder, const TString& prefix) {
    TLock indexLock(IndexLock(), -1);
    TLock hiddenLock(HiddenLock(), -1);
    std::string real = realFolder.CStr();
    std::string virtualFolder = LowerAscii(SlashesOnly(prefix.CStr()));
    const bool assetsTree = virtualFolder.empty();
    if (assetsTree) {
        // Files directly in the assets folder are indexed by their bare names, deeper ones by
        // their path below it.
        std::string assets = AssetsFolderLocked();
        std::string relative = real;
        if (real == assets) {
            relative.clear();
        } else if (real.size() > assets.size() && StartsWith(real, assets.c_str()) &&
                   real[assets.size()] == '/') {
            relative = real.substr(assets.size() + 1);
        }
        virtualFolder = LowerAscii(SlashesOnly(relative.c_str()));
        if (!virtualFolder.empty() && virtualFolder.back() != '/')
            virtualFolder += '/';
    }
    TFolderTrail trail;
    IndexTree(real, virtualFolder, assetsTree, trail);
}

bool ReadFileList(const TString& text, bool add) {
    TLock lock(HiddenLock(), -1);
    std::set<TString>& hidden = HiddenNames();
    bool clearedAll = false;
    const char* p = text.CStr();
    while (*p != '\0') {
        size_t length = std::strcspn(p, " \t\r\n");
        if (length > 0) {
            std::string token = LowerAscii(SlashesOnly(std::string(p, length).c_str()));
            if (token == "-*") {
                hidden.clear();
                clearedAll = true;
            } else if (add) {
                hidden.insert(ToTString(token));
            } else {
                hidden.erase(ToTString(token));
            }
            p += length;
        } else {
            ++p;
        }
    }
    return clearedAll;
}

void ClearHiddenNames() {
    TLock lock(HiddenLock(), -1);
    HiddenNames().clear();
}

bool IsNameVisible(const TString& name) {
    TLock lock(HiddenLock(), -1);
    return IsVisibleLocked(LowerAscii(SlashesOnly(name.CStr())));
}

TResolvedName ResolveName(const TString& name, bool forReading) {
    std::string given = SlashesOnly(name.CStr());
    std::string lower = LowerAscii(given);
    TLock lock(IndexLock(), -1);
    TFileSystemState& state = State();

    auto found = state.index.find(ToTString(lower));
    if (found != state.index.end() && !found->second.IsEmpty())
        return found->second;

    if (StartsWith(lower, kWorkingPrefix)) {
        std::string rest = given.substr(2);
        if (!IsConfinedRest(rest))
            return TResolvedName();
        std::string path = FindRealCase(state.roots.working.CStr(), rest);
        if (!PathAccess(ToTString(path), 4))
            return TResolvedName();
        return TResolvedName::Disk(ToTString(path));
    }

    if (forReading && !IsNameVisible(ToTString(lower)))
        return TResolvedName();

    for (const TDataPrefix& data : kDataPrefixes) {
        if (!StartsWith(lower, data.prefix))
            continue;
        const TString& folder = state.roots.*data.folder;
        std::string rest = given.substr(std::strlen(data.prefix));
        if (folder.IsEmpty() || !IsConfinedRest(rest))
            return TResolvedName();
        TResolvedName resolved = TResolvedName::Disk(ToTString(FindRealCase(folder.CStr(), rest)));
        if (forReading) {
            if (!PathAccess(resolved.path, 6))
                return TResolvedName();
            state.index[ToTString(lower)] = resolved;
        }
        return resolved;
    }

    if (StartsWith(lower, kAssetsPrefix)) {
        return ResolveName(ToTString(given.substr(std::strlen(kAssetsPrefix))), forReading);
    }
    return TResolvedName();
}

TString ResolvePath(const TString& name, bool forReading) {
    return ResolveName(name, forReading).ToString();
}

bool FileExists(const TString& name) {
    return !ResolveName(name, true).IsEmpty();
}

bool FileExists(const char* name) {
    return FileExists(TString(name));
}

bool FileDelete(const TString& name) {
    TLock lock(IndexLock(), -1);
    TResolvedName resolved = ResolveName(name, true);
    std::map<TString, TResolvedName>& index = State().index;
    std::string lower = LowerAscii(SlashesOnly(name.CStr()));
    switch (resolved.kind) {
        case TResolvedName::kMemory: {
            // The entry found may sit under the name without its "assets/" prefixes.
            std::string key = lower;
            while (index.count(ToTString(key)) == 0 && StartsWith(key, kAssetsPrefix)) {
                key = key.substr(std::strlen(kAssetsPrefix));
            }
            index.erase(ToTString(key));
            return true;
        }
        case TResolvedName::kDisk:
            if (!StartsWith(lower, "user:") || lower.find("..") != std::string::npos)
                return false;
            // A run that stores nothing takes nothing away either: the file stays as stored.
            if (StoredFilesHeld())
                return true;
            if (std::remove(resolved.path.CStr()) != 0)
                return false;
            index.erase(ToTString(lower));
            return true;
        default:
            return false;
    }
}

void RegisterMemoryFile(const TString& name, const void* data, size_t length) {
    TLock lock(IndexLock(), -1);
    TString key = NormalizeVirtualName(name);
    if (data == nullptr) {
        State().index.erase(key);
    } else {
        State().index[key] = TResolvedName::Memory(data, length);
    }
}

void AddResolvedName(const TString& name, const TResolvedName& resolved) {
    TLock lock(IndexLock(), -1);
    State().index[NormalizeVirtualName(name)] = resolved;
}

bool FindNextIndexedFile(const TString& folder, TString& current, bool recursive) {
    std::string prefix = LowerAscii(SlashesOnly(folder.CStr()));
    TLock lock(IndexLock(), -1);
    const std::map<TString, TResolvedName>& index = State().index;
    auto it = index.lower_bound(current.IsNotEmpty() ? current : ToTString(prefix));
    if (it != index.end() && current.IsNotEmpty() && it->first == current)
        ++it;
    for (; it != index.end(); ++it) {
        const char* key = it->first.CStr();
        // Names are ordered bytewise, so those inside the folder lie together: the first name
        // outside it ends the walk.
        if (std::strncmp(key, prefix.c_str(), prefix.size()) != 0)
            return false;
        size_t length = std::strlen(key);
        if (!recursive && length > prefix.size() + 1 &&
            std::memchr(key + prefix.size() + 1, '/', length - prefix.size() - 1) != nullptr) {
            continue;
        }
        current = it->first;
        return true;
    }
    return false;
}

void ClearFileIndex() {
    TLock lock(IndexLock(), -1);
    State().index.clear();
}

}  // namespace KS50
