#include "core/files/folders.h"

#include <cstring>
#include <string>

#include "core/files/wide_string.h"
#include "core/settings/settings.h"
#include "port/shell/special_folders.h"

namespace KS50 {

namespace {

// The framework's names came from a system where "\" separated steps; on this host it would
// be part of a name.
std::string WithHostSeparators(const char* name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

std::string AsFolder(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// A special folder as a full path ending in "/"; empty when the host has none.
std::string SpecialFolderPath(port::shell::SpecialFolder which) {
    const std::string folder = port::shell::GetSpecialFolder(which, true);
    if (folder.empty()) {
        return folder;
    }
    return AsFolder(port::shell::FullPath(folder));
}

int Fail(char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = 0;
    }
    return -1;
}

// Copies the text with its terminator when it fits; otherwise the size it needs.
int CopyOut(const std::string& text, char* buffer, int size) {
    const std::size_t needed = text.size() + 1;
    if (size <= 0 || needed > static_cast<std::size_t>(size)) {
        Fail(buffer, size);
        return static_cast<int>(needed);
    }
    std::memcpy(buffer, text.c_str(), needed);
    return 0;
}

}  // namespace

TString GetFullPath(const char16_t* name) {
    return GetFullPath(WideToString(name));
}

TString GetFullPath(const char* name) {
    if (name == nullptr || name[0] == 0) {
        return TString();
    }
    const std::string path = port::shell::FullPath(WithHostSeparators(name));
    return TString(path.c_str(), static_cast<int>(path.size()));
}

TString GetFullPath(const TString& name) {
    return GetFullPath(name.CStr());
}

int GetDesktopFolder(char* buffer, int size) {
    if (buffer == nullptr) {
        return -1;
    }
    const std::string folder = SpecialFolderPath(port::shell::SpecialFolder::Desktop);
    if (folder.empty()) {
        return Fail(buffer, size);
    }
    return CopyOut(folder, buffer, size);
}

int GetPublisherFolder(bool common, const char* gameName, char* buffer, int size) {
    std::string publisher = TSettings::Get(kPublisherSettingKey, kDefaultPublisher).CStr();
    publisher = AsFolder(WithHostSeparators(publisher.c_str()));
    if (gameName == nullptr || buffer == nullptr) {
        return -1;
    }
    const port::shell::SpecialFolder which =
        common ? port::shell::SpecialFolder::CommonData : port::shell::SpecialFolder::UserData;
    std::string base = SpecialFolderPath(which);
    // A data folder the host names but that cannot be made (the data home a link to nothing,
    // say) is still where the game's files belong: its writes fail there, as in any folder that
    // cannot be written, and the player is told which folder that is. Without a name the game
    // would write its log at the file system's root.
    if (base.empty()) {
        const std::string named = port::shell::GetSpecialFolder(which, false);
        base = named.empty() ? named : AsFolder(port::shell::FullPath(named));
    }
    if (base.empty()) {
        return Fail(buffer, size);
    }
    const std::string publisherFolder = base + publisher;
    const std::string gameFolder = AsFolder(publisherFolder + gameName);
    const int result = CopyOut(gameFolder, buffer, size);
    if (result != 0) {
        return result;
    }
    // Either may exist already; a folder that cannot be made shows when the game writes to it.
    port::shell::MakeFolder(publisherFolder);
    port::shell::MakeFolder(gameFolder);
    return 0;
}

}  // namespace KS50
