// Full path names, the user's desktop and the publisher's data folders. Folder texts handed out
// here end with the separator "/".
#pragma once

#include "core/text/string.h"

namespace KS50 {

// Settings key naming the publisher's folder, and the folder used when the key is absent.
constexpr char kPublisherSettingKey[] = "publisher";
constexpr char kDefaultPublisher[] = "Larkhollow";

// The name made absolute against the working folder, with "." and ".." steps resolved by name
// (the file need not exist). "\" separates steps as "/" does. Empty for an empty name. Paths
// of any length are handled.
TString GetFullPath(const char16_t* name);
TString GetFullPath(const char* name);
TString GetFullPath(const TString& name);

// The user's desktop folder (created when missing) as a full path ending in "/", copied into
// `buffer` with its terminator. Returns 0 on success; -1 when `buffer` is null or there is no
// desktop folder; otherwise, when the text does not fit in `size` bytes, the size it needs
// (terminator included). Nothing is ever written beyond `size` bytes; a failure leaves an
// empty text in the buffer when it has room for one.
int GetDesktopFolder(char* buffer, int size);

// The game's data folder below the publisher's folder, inside the shared data folder when
// `common` is set and the user's own data folder otherwise: base "/" publisher "/" gameName "/",
// each level created when missing. The publisher is the setting `publisher` when present (an
// empty value puts the game directly in the base folder), else kDefaultPublisher. A base folder
// that cannot be made is named all the same (nothing is made below it); -1 only when the host
// names none. Results otherwise as for GetDesktopFolder; -1 also when `gameName` is null.
int GetPublisherFolder(bool common, const char* gameName, char* buffer, int size);

}  // namespace KS50
