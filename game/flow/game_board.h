// The board the game runs: `board_2d` with what belongs to this game rather than to boards in
// general. It registers the puzzle kinds and their messages, the Lua functions through which
// scenes record the glyphex parts and the visited places, the diary's functions and the
// difficulty's; it applies the difficulty to the board's helpers (the hint and skip buttons
// among them) and ends a playthrough with the credits, and runs the idle highlight of scene
// objects.
#pragma once

#include <memory>

#include "core/script/lua_bindable.h"
#include "game/flow/board.h"
#include "game/flow/game_inventory.h"
#include "game/flow/highlight_manager.h"
#include "game/flow/powerhelp.h"
#include "game/flow/skip_button_manager.h"
#include "game/objects/obj_coded.h"
#include "game/objects/obj_glyphex.h"
#include "game/objects/obj_jigsaw.h"
#include "game/objects/obj_map.h"
#include "game/objects/obj_tele.h"
#include "game/objects/obj_unconnect.h"

class diary_link;

// The process-wide difficulty: the current player's "diff_hard" (0 casual, 1 the challenge
// mode, 2 and above harder), read at the board's set-up and by `game_difficulty_init`.
int get_diff_hard();
// Reloads the difficulty from the current player (a missing value counts as 0).
void game_difficulty_init();

class game_board : public board_2d, public KS50::TLuaBindable {
public:
    // The corner area: the bottom-left corner of the 1024 x 768 screen takes the pointer's
    // clicks there, so nothing of the scene under it reacts.
    static constexpr int kCornerWidth = 186;
    static constexpr int kCornerHeight = 64;
    static constexpr float kCornerLeft = 0;
    static constexpr float kCornerTop = 704;
    static constexpr const char* kCreditsFile = "windows/credits/credits.lua";
    static constexpr const char* kDiaryModal = "ipad";

    // What the difficulty decided for the board's helpers.
    struct difficulty_switches {
        bool tooltips = true;
        bool highlight_hard = false;
        bool skip_button = true;
        bool hint_button = true;
    };

    game_board();
    // Lets go of its diary manager and its corner area while they are whole: the board's own
    // tear-down and the entity layer never reach them after this.
    ~game_board() override;

    // The 2-D board's kinds and messages, then this game's Lua functions, corner area, diary,
    // difficulty, puzzle kinds and puzzle messages.
    void register_script() override;
    // The board-bound Lua functions go; the difficulty's two plain ones stay. Sounds stop (at
    // game over all but the music) and the diary closes.
    void unregister_script() override;
    // The board's frame, then the pointer follows what it is over.
    void update() override;
    // The board, then the pointer image over everything it drew.
    void draw() override;
    // The end of the story: play time, then the board's own game over, which ends with the
    // credits (unless this is a prerelease or dawnsight build) and the player's playthrough
    // finished and reset with the saved game's clearing, in one commit. A prerelease build quits.
    void game_over() override;
    // An armed skip does not outlive its scene.
    void on_scene_left(const KS50::TString& target) override;

    // The difficulty's decisions reach the tooltip, the tutorial and (as they join) the
    // helpers.
    void game_difficulty_apply();
    const difficulty_switches& difficulty_get() const { return difficulty_; }
    bool game_over_get() const { return game_over_flag_; }
    diary_link& diary() { return *diary_; }
    highlight_manager& highlight() { return highlight_; }
    ent_2d& corner_area() { return corner_area_; }
    powerhelp& hint_button() { return hint_button_; }
    skip_button_manager& skip_button() { return skip_button_; }

    // The puzzles' messages: the jigsaw's, the coded message's, the telescope's, the map's, the
    // glyphex's, the untangle's.
    msg_jigsaw_set_piece jigsaw_set_piece_message;
    msg_print_jigsaw_piece print_jigsaw_piece_message;
    msg_skip_coded skip_coded_message;
    msg_follow_mouse follow_mouse_message;
    msg_constellation_set constellation_set_message;
    msg_matching matching_message;
    msg_constellation constellation_message;
    map_messages map_messages_held;
    msg_is_colliding is_colliding_message;
    msg_unc_point_add unc_point_add_message;
    msg_unc_point_set unc_point_set_message;
    msg_unc_connect unc_connect_message;
    msg_unc_is_intersecting unc_is_intersecting_message;

protected:
    // The credits, and the clearing stored with the playthrough's end.
    void end_game(const std::function<void()>& put_cleared) override;

private:
    // The Lua side of the functions above; the game variables live in their own store.
    void glyphex_enable_part(int part);
    bool glyphex_is_enabled_part(int part);
    void glyphex_solve_part(int part);
    bool glyphex_is_solved_part(int part);
    void visit_place(KS50::TString place);
    bool place_is_enabled(KS50::TString place);
    KS50::TString get_scene_name();
    void diary_effect();
    void diary_enable(bool on);
    void diary_message(KS50::TString text, bool casual_only);
    // The hint button's hint: a diary message while the diary is on, else the description.
    void hint_give(const KS50::TString& key, bool casual_only);
    void register_puzzle_messages();
    void credits_show();
    void difficulty_metric();
    void corner_area_place();

    // The hint button (its task list among it).
    powerhelp hint_button_;
    bool game_over_flag_ = false;
    std::unique_ptr<diary_link> diary_;
    skip_button_manager skip_button_;
    // The idle highlight of scene objects.
    highlight_manager highlight_;
    ent_2d corner_area_;
    difficulty_switches difficulty_;
};
