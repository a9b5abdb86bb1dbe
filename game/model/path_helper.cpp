#include "game/model/path_helper.h"

#include "core/files/file_index.h"
#include "game/model/game_log.h"

using KS50::TString;

int path_helper::default_slot_ = 0;

std::vector<path_helper::slot>& path_helper::slots() {
    static std::vector<slot> list;
    return list;
}

void path_helper::init() {
    default_slot_ = folder_add();
    folder_set(default_slot_, TString());
}

int path_helper::folder_add() {
    std::vector<slot>& list = slots();
    for (size_t i = 0; i < list.size(); ++i) {
        if (!list[i].enabled) {
            list[i] = slot();
            return static_cast<int>(i) + 1;
        }
    }
    list.push_back(slot());
    return static_cast<int>(list.size());
}

void path_helper::folder_set(int index, const TString& prefix) {
    std::vector<slot>& list = slots();
    if (index >= 1 && index <= static_cast<int>(list.size())) {
        list[index - 1].prefix = prefix;
    }
}

void path_helper::folder_clear(int index) {
    std::vector<slot>& list = slots();
    if (index >= 1 && index <= static_cast<int>(list.size())) {
        list[index - 1].enabled = false;
    }
}

TString path_helper::find(const TString& name) {
    // Slots given back stay in the list, disabled, to be handed out again: it is the enabled
    // ones that decide whether names go through folders, or a board that came and went would
    // leave every later lookup failing.
    bool anyEnabled = false;
    for (const slot& folder : slots()) {
        if (!folder.enabled) {
            continue;
        }
        anyEnabled = true;
        const TString candidate = folder.prefix + name;
        if (KS50::FileExists(candidate)) {
            return candidate;
        }
    }
    if (!anyEnabled && KS50::FileExists(name)) {
        return name;
    }
    game_log("path_helper", "File not found: %s", name.CStr());
    return TString();
}

void path_helper::reset() {
    slots().clear();
    default_slot_ = 0;
}
