/*
 * Creates the diary manager through an installable function pointer and puts pending messages into
 * the game's variables.
 */
#include "game/flow/diary_link.h"

#include "game/flow/game_board.h"
#include "game/flow/game_vars.h"

namespace {

diary_link::maker& installed_maker() {
    static diary_link::maker made = nullptr;
    return made;
}

}  // namespace

std::unique_ptr<diary_link> diary_link::make() {
    const maker made = installed_maker();
    // The maker may also return null; either way the base manager steps in, so the caller gets an
    // object.
    std::unique_ptr<diary_link> manager = made != nullptr ? made() : nullptr;
    return manager != nullptr ? std::move(manager) : std::make_unique<diary_link>();
}

void diary_link::maker_set(maker made) {
    installed_maker() = made;
}

bool diary_link::message_store(const KS50::TString& text_id, bool skip_on_hard) {
    if (skip_on_hard && get_diff_hard() != 0) {
        return false;
    }
    game_vars::get().incoming_message = text_id;
    return true;
}
