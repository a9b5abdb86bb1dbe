// The player's game variables that are not scenes: the message waiting on the in-game
// device, the glyphex parts enabled and solved, the places that can be visited and the last
// one visited. One store per process; the game board's script functions and the device's
// windows read and write it. The store has its own persistence manager (save set "vars"),
// apart from the board's: its one module keeps the values as the table vars_globals in the
// current player's profile, saved and loaded at once whenever the player changes and at exit,
// and saved with every save of the game in that save's own commit, so that a stored game and
// its variables always come from one save.
#pragma once

#include <memory>
#include <vector>

#include "core/text/string.h"
#include "game/flow/game_profiles.h"
#include "game/flow/pers_table_mod.h"

namespace KS50 {
class TScript;
}  // namespace KS50

class game_vars;

// The store's module: the table "globals" (vars_globals) with the message, the three lists
// (entries at 1, 2, 3 ...) and the last place.
class game_vars_pers_mod : public pers_table_mod {
public:
    explicit game_vars_pers_mod(game_vars& owner) : pers_table_mod("globals"), vars(owner) {}

    void fill_table(KS50::TLuaTable& table) override;
    // A list ends at its first missing entry, a number at its first one not above 0, a name
    // at its first empty one.
    void read_table(KS50::TLuaTable& table) override;
    void on_no_saved_data() override;

    game_vars& vars;
};

class game_vars : public profile_vars_hook {
public:
    static constexpr const char* kSetName = "vars";

    game_vars();
    ~game_vars() override;
    game_vars(const game_vars&) = delete;
    game_vars& operator=(const game_vars&) = delete;

    // The process's store.
    static game_vars& get();

    // Makes the manager over the script (the window manager's when none is given) with the
    // module; in debug mode the Lua global "persistence_files" = 1 asks for plain copies.
    void init(KS50::TScript* script = nullptr);
    // The exit: the current player's values are saved, then the manager goes. The store is
    // empty and without a player afterwards; `init` may make it again.
    void shutdown();

    // Every value empty.
    void clear() override;
    void put_cleared() override;
    // Saves into the player whose values are loaded, who is the current player for as long as
    // there is one: a rename keeps the player, while a deleted current player leaves nobody
    // current and is forgotten, not written back. A save the disk refuses is reported as a
    // refused save, whose retry stores these values into that player.
    void save() override;
    // The values join the commit of the game's save under way (see
    // `pers_manager::set_companion`).
    void save_with_game();
    // Whether values are loaded for a player who is still current.
    bool holds_player() const;
    // Empty values, then the values stored for the player who is now current.
    void select_user() override;

    // The list operations keep each entry once.
    void glyphex_enable_part(int part);
    bool glyphex_is_enabled_part(int part) const;
    void glyphex_solve_part(int part);
    bool glyphex_is_solved_part(int part) const;
    // The place becomes the last visited and joins the places (compared byte-wise).
    void visit_place(const KS50::TString& place);
    bool place_is_enabled(const KS50::TString& place) const;

    // The values apart from the store: what a refused save keeps for its retry.
    struct values {
        KS50::TString incoming_message;
        std::vector<int> active_glyphex_parts;
        std::vector<int> solved_glyphex_parts;
        std::vector<KS50::TString> active_places;
        KS50::TString last_place_visited;
    };
    values copy() const;
    void assign(const values& from);

    std::unique_ptr<pers_manager> manager;
    game_vars_pers_mod vars_module{*this};
    KS50::TString user_name;
    KS50::TString incoming_message;
    std::vector<int> active_glyphex_parts;
    std::vector<int> solved_glyphex_parts;
    std::vector<KS50::TString> active_places;
    KS50::TString last_place_visited;

private:
    // The values given, as the variables of the player the profiles speak for, into the
    // database's open transaction; the store's own values stay.
    void put(const values& held);
};
