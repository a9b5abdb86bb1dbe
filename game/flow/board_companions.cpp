#include "game/flow/board_companions.h"

#include "game/flow/profiles.h"

void splash_player::request(const KS50::TString& name) {
    if (skip_animations) {
        return;
    }
    pending = name;
    already_viewed = profiles::get_user_str("viewed_files", "").Find(name) >= 0;
}
