// The player's game variables that are not scenes: the message waiting on the in-game
// device, the glyphex parts enabled and solved, the places that can be visited and the last
// one visited. One store per process; the game board's script functions and the device's
// windows read and write it. In this form the values live in memory for the current player:
// a change of player starts the next one empty, and a new playthrough clears them. Saving
// them with the player joins with the store's persistence module.
#pragma once

#include <vector>

#include "core/text/string.h"
#include "game/flow/game_profiles.h"

class game_vars : public profile_vars_hook {
public:
    // The process's store.
    static game_vars& get();

    // Every value empty.
    void clear() override;
    // The values of the player who was current stay with the store's persistence, which is
    // still to come; nothing is written here.
    void save() override {}
    // The player who has just become current starts from empty values.
    void select_user() override;

    // The list operations keep each entry once.
    void glyphex_enable_part(int part);
    bool glyphex_is_enabled_part(int part) const;
    void glyphex_solve_part(int part);
    bool glyphex_is_solved_part(int part) const;
    // The place becomes the last visited and joins the places (compared byte-wise).
    void visit_place(const KS50::TString& place);
    bool place_is_enabled(const KS50::TString& place) const;

    KS50::TString user_name;
    KS50::TString incoming_message;
    std::vector<int> active_glyphex_parts;
    std::vector<int> solved_glyphex_parts;
    std::vector<KS50::TString> active_places;
    KS50::TString last_place_visited;
};
