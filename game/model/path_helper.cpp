#include "game/model/path_helper.h"

#include "core/files/file_index.h"
#include "game/model/game_log.h"

std::vector<KS50::TString>& path_helper::prefixes() {
    static std::vector<KS50::TString> list;
    return list;
}

KS50::TString path_helper::find(const KS50::TString& name) {
    if (prefixes().empty() && KS50::FileExists(name)) {
        return name;
    }
    for (const KS50::TString& prefix : prefixes()) {
        const KS50::TString candidate = prefix + name;
        if (KS50::FileExists(candidate)) {
            return candidate;
        }
    }
    game_log("path_helper", "File not found: %s", name.CStr());
    return KS50::TString();
}
