#include "game/model/file_commands.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "game/model/fh_wrapper.h"
#include "game/model/game_log.h"
#include "game/model/handle_table.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "files";

handle_table<KS50::TFile>& files() {
    static handle_table<KS50::TFile> table;
    return table;
}

handle_table<fh_wrapper>& sinks() {
    static handle_table<fh_wrapper> table;
    return table;
}

// The real path of an existing path, or empty.
std::string real_path(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

bool inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

TString refuse(const TString& name, const char* why) {
    game_log(kChannel, "Refused to write '%s': %s", name.CStr(), why);
    return TString();
}

// A run that stores nothing leaves the disk as it found it, whichever part of the game writes:
// a script's file of the disk is then written nowhere (file_open's into memory, so that the
// script goes on with a working handle). Reading stays as it is.
bool held_from_disk(const TString& name) {
    if (!KS50::StoredFilesHeld()) {
        return false;
    }
    game_log(kChannel, "Not written, as nothing of this run is stored: '%s'", name.CStr());
    return true;
}

bool reaches_disk(const TString& name) {
    return KS50::ResolveName(name, false).kind == KS50::TResolvedName::kDisk;
}

constexpr const char* kMemoryFile = "buffer:";

}  // namespace

TString user_folder_path(const TString& name) {
    std::string relative = name.CStr();
    for (char& c : relative) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (relative.empty() || relative[0] == '/') {
        return refuse(name, "not a name inside the user folder");
    }
    if (relative.find(':') != std::string::npos) {
        return refuse(name, "a drive or folder prefix");
    }
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        if (relative.compare(start, end - start, "..") == 0 && end - start == 2) {
            return refuse(name, "it climbs out of its folder");
        }
        start = end + 1;
    }
    const std::string root = real_path(KS50::GetFileSystemRoots().user.CStr());
    if (root.empty()) {
        return refuse(name, "there is no user folder");
    }
    const std::string full = root + "/" + relative;
    // The folder the file goes in must exist and, links followed, lie inside the user folder;
    // so must the file itself when it exists already (a link placed where it will be written).
    const size_t slash = full.rfind('/');
    const std::string parent = real_path(full.substr(0, slash));
    if (parent.empty() || (parent != root && !inside(parent, root))) {
        return refuse(name, "its folder is not inside the user folder");
    }
    struct stat info;
    if (lstat(full.c_str(), &info) == 0) {
        const std::string target = real_path(full);
        if (target.empty() || !inside(target, root)) {
            return refuse(name, "it leads out of the user folder");
        }
    }
    return TString(full.c_str());
}

int file_open(TString name, bool read) {
    auto file = std::make_unique<KS50::TFile>();
    if (!read && reaches_disk(name) && held_from_disk(name)) {
        name = kMemoryFile;
    }
    if (!file->Open(name, read ? 0 : 1)) {
        return -1;
    }
    return files().add(std::move(file));
}

void file_write(int handle, TString text) {
    if (KS50::TFile* file = files().find(handle)) {
        if (text.ByteLength() > 0) {
            file->Write(text.CStr(), text.ByteLength());
        }
    }
}

void file_close(int handle) {
    if (KS50::TFile* file = files().find(handle)) {
        file->Close();
        files().remove(handle);
    }
}

int fh_open(TString name, TString kind) {
    std::unique_ptr<fh_wrapper> sink;
    TString opened = name;
    if (kind == "file") {
        sink = std::make_unique<fh_wrapper_file>();
        opened = user_folder_path(name);
    } else if (kind == "tfile") {
        sink = std::make_unique<fh_wrapper_tfile>();
    } else {
        auto text = std::make_unique<fh_wrapper_string>();
        text->limit_set(kScriptSinkLimit);
        sink = std::move(text);
    }
    sink->mode = 1;
    const bool to_disk = kind == "file" || (kind == "tfile" && reaches_disk(opened));
    if (to_disk && !opened.IsEmpty() && held_from_disk(name)) {
        opened = TString();
    }
    // A refused name opens nothing: the handle is still given, and its writes go nowhere.
    if (!opened.IsEmpty()) {
        sink->open(opened);
    }
    return sinks().add(std::move(sink));
}

void fh_write(int handle, TString text) {
    if (fh_wrapper* sink = sinks().find(handle)) {
        sink->write_bytes(text.CStr(), text.ByteLength());
    }
}

void fh_close(int handle) {
    if (fh_wrapper* sink = sinks().find(handle)) {
        sink->close();
        sinks().remove(handle);
    }
}

void file_commands_close_all() {
    for (const auto& [id, file] : files().objects()) {
        file->Close();
    }
    files().clear();
    // Sinks are let go without closing: a memory sink would set its global in a script that
    // may be going too.
    sinks().clear();
}

void register_file_commands(KS50::TScript& script) {
    lua_State* state = script.GetState();
    KS50::PushFunctionClosure(state, &file_open);
    KS50::SetGlobalRaw(state, "file_open");
    KS50::PushFunctionClosure(state, &file_write);
    KS50::SetGlobalRaw(state, "file_write");
    KS50::PushFunctionClosure(state, &file_close);
    KS50::SetGlobalRaw(state, "file_close");
    KS50::PushFunctionClosure(state, &fh_open);
    KS50::SetGlobalRaw(state, "fh_open");
    KS50::PushFunctionClosure(state, &fh_write);
    KS50::SetGlobalRaw(state, "fh_write");
    KS50::PushFunctionClosure(state, &fh_close);
    KS50::SetGlobalRaw(state, "fh_close");
}
