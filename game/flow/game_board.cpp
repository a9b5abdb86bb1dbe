#include "game/flow/game_board.h"

#include <iterator>

#include "core/files/file_index.h"
#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/settings/settings_flag.h"
#include "core/sound/sound_manager.h"
#include "core/window/clock.h"
#include "core/window/modal_window.h"
#include "core/window/platform_services.h"
#include "core/window/window_manager.h"
#include "game/flow/diary_link.h"
#include "game/flow/game_options.h"
#include "game/flow/game_profiles.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/flow/score_system.h"
#include "game/flow/somnar_cursor.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/objects/puzzle_kinds.h"
#include "services/game_state/game_state.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "board";
constexpr const char* kDiffHard = "diff_hard";
constexpr const char* kDiaryEnabled = "diary_enabled";
constexpr const char* kTutorialOn = "tutorial_on";
constexpr const char* kFinished = "finished";
constexpr const char* kHintContext = "lh_context";
constexpr const char* kShowBook = "show_book";
constexpr const char* kDifficultyMetric = "DifficultyMode";

// The board-bound functions, which leave with the board's script; the difficulty's two plain
// functions stay for the menus.
const char* const kBoardFunctions[] = {
    "glyphex_enable_part",   "glyphex_is_enabled_part",
    "glyphex_solve_part",    "glyphex_is_solved_part",
    "visit_place",           "place_is_enabled",
    "get_scene_name",        "diary_effect",
    "diary_enable",          "diary_message",
    "game_difficulty_apply",
};

// The message realms of the puzzle kinds (kind, parent). 29, 30, 31 and 36 belong to no
// class; the telescope (37) has no parent, so with the realm check on it takes only its own
// messages.
const int kPuzzleKindParents[][2] = {
    {31, kKindObjBreak},
    {36, kKindObject},
    {kKindObjJigsaw, kKindObjDraggable},
    {29, kKindObjSprite},
    {30, kKindObjSprite},
    {kKindObjCoded, kKindObject},
    {kKindObjGlyphex, kKindObjSprite},
    {kKindObjGlyphexPart, kKindObjSprite},
    {kKindObjMap, kKindObject},
    {kKindObjUnconnect, kKindObjSprite},
};

int& diff_hard_cache() {
    static int cached = 0;
    return cached;
}

int lua_game_difficulty() {
    return get_diff_hard();
}

void kill_sounds(bool keep_music) {
    KS50::TSoundManager* sounds = KS50::TSoundManager::Get();
    if (sounds == nullptr) {
        return;
    }
    if (keep_music) {
        sounds->KillGroup(game_options::kEffectsGroup);
        sounds->KillGroup(game_options::kVoiceGroup);
    } else {
        sounds->KillGroup(KS50::TSoundManager::kAllGroups);
    }
}

}  // namespace

int get_diff_hard() {
    return diff_hard_cache();
}

void game_difficulty_init() {
    diff_hard_cache() = profiles::get_user_int(kDiffHard, 0);
}

game_board::game_board()
    : board_2d(std::make_unique<game_inventory>()), diary_(diary_link::make()) {
    game_over_keeps_music = true;
    corner_area_.size_set(kCornerWidth, kCornerHeight);
    corner_area_.pos_corner_set(kCornerLeft, kCornerTop);
    corner_area_.clickable = true;
}

game_board::~game_board() {
    // The diary leaves the managers' list and the corner area the entity layer now: the
    // board's own tear-down runs after these members have gone. Persistence modules that join
    // with the hint and skip buttons leave the board's manager here too (`remove_module`).
    remove_manager(diary_.get());
    diary_->detach();
    remove_manager(&highlight_);
    highlight_.detach();
    // The hint and skip buttons' modules leave the board's persistence manager before the
    // buttons go.
    pers.remove_module(&hint_button_.tasks.hints_module);
    pers.remove_module(&skip_button_.pers_module);
    for (game_manager* button :
         {static_cast<game_manager*>(&hint_button_), static_cast<game_manager*>(&skip_button_)}) {
        remove_manager(button);
        button->detach();
    }
    if (ui_layer != nullptr) {
        ui_layer->entity_forget(&corner_area_);
    }
}

void game_board::register_script() {
    board_2d::register_script();
    if (script_ == nullptr) {
        return;
    }
    lua_State* state = script_->GetState();
    auto bind = [state, this](const char* name, auto member) {
        KS50::PushMemberClosure(state, this, member);
        KS50::SetGlobalRaw(state, name);
    };
    bind("glyphex_enable_part", &game_board::glyphex_enable_part);
    bind("glyphex_is_enabled_part", &game_board::glyphex_is_enabled_part);
    bind("glyphex_solve_part", &game_board::glyphex_solve_part);
    bind("glyphex_is_solved_part", &game_board::glyphex_is_solved_part);
    bind("visit_place", &game_board::visit_place);
    bind("place_is_enabled", &game_board::place_is_enabled);
    bind("get_scene_name", &game_board::get_scene_name);

    corner_area_place();

    diary_->attach(this);
    bind("diary_effect", &game_board::diary_effect);
    bind("diary_enable", &game_board::diary_enable);
    bind("diary_message", &game_board::diary_message);
    const bool show_book = debug_mode() && script_->GetGlobalNumber(kShowBook) != 0;
    if (profiles::get_user_int(kDiaryEnabled, 0) != 0 || show_book) {
        diary_enable(true);
    }
    highlight_.script_set(script_);
    highlight_.attach(this);
    skip_button_.attach(this);
    hint_button_.load_conf(
        *this, [this](const TString& key, bool casual_only) { hint_give(key, casual_only); });

    game_over_flag_ = false;
    game_difficulty_init();
    game_difficulty_apply();

    register_kind_table(object_kinds, puzzle_kind_table);
    register_puzzle_messages();

    KS50::PushFunctionClosure(state, &lua_game_difficulty);
    KS50::SetGlobalRaw(state, "game_difficulty");
    KS50::PushFunctionClosure(state, &game_difficulty_init);
    KS50::SetGlobalRaw(state, "game_difficulty_init");
    bind("game_difficulty_apply", &game_board::game_difficulty_apply);

    if (metrics_on) {
        difficulty_metric();
    }
}

void game_board::corner_area_place() {
    if (ui_layer == nullptr || overlay_layer < 0) {
        return;
    }
    // Registered once however often the script functions are.
    ui_layer->entity_forget(&corner_area_);
    ui_layer->entity_add(overlay_layer, &corner_area_);
}

void game_board::register_puzzle_messages() {
    message_mngr* manager = messages();
    if (manager == nullptr) {
        return;
    }
    // In the order of their puzzles: the jigsaw's, the coded message's, the telescope's, the
    // map's, the glyphex's, the untangle's.
    manager->add(&jigsaw_set_piece_message);
    manager->add(&print_jigsaw_piece_message);
    manager->add(&skip_coded_message);
    manager->add(&follow_mouse_message);
    manager->add(&constellation_set_message);
    manager->add(&matching_message);
    manager->add(&constellation_message);
    map_messages_held.add_to(*manager);
    manager->add(&is_colliding_message);
    manager->add(&unc_point_add_message);
    manager->add(&unc_point_set_message);
    manager->add(&unc_connect_message);
    manager->add(&unc_is_intersecting_message);
    for (const auto& entry : kPuzzleKindParents) {
        manager->set_kind_parent(entry[0], entry[1]);
    }
}

void game_board::difficulty_metric() {
    KS50::TGameState* state = KS50::TGameState::Get();
    if (state == nullptr) {
        return;
    }
    // The metric's third name keeps its spelling: the records already stored carry it.
    const int d = get_diff_hard();
    state->SetValue(kDifficultyMetric, d == 0 ? "Casual" : d == 1 ? "Normal" : "Chalenge");
}

void game_board::game_difficulty_apply() {
    const int d = get_diff_hard();
    difficulty_.tooltips = d < 1;
    if (tooltip) {
        tooltip->enabled_set(difficulty_.tooltips);
    }
    difficulty_.highlight_hard = d != 0;
    highlight_.hard_set(difficulty_.highlight_hard);
    highlight_.set_active(false);
    difficulty_.skip_button = d < 2;
    difficulty_.hint_button = d < 1;
    skip_button_.set_active(difficulty_.skip_button);
    hint_button_.set_active(difficulty_.hint_button);
    if (d != 0) {
        profiles::set_user_int(kTutorialOn, 0);
    }
}

void game_board::unregister_script() {
    if (script_ != nullptr) {
        lua_State* state = script_->GetState();
        for (const char* name : kBoardFunctions) {
            lua_pushnil(state);
            KS50::SetGlobalRaw(state, name);
        }
    }
    // The hint context is the game's: it is stored with the leaving save (or the end of the
    // story), whose refusal is told before the game goes. A commit of its own here could be
    // refused while the leaving save waits (under the tutorial) and the refusal lost as the
    // program closes.
    profiles::set_user_str_with_game(kHintContext, KS50::TSettings::Get(kHintContext, TString()));
    KS50::TSettings::Set(kHintContext, TString());
    skip_button_.unregister_script();
    kill_sounds(game_over_flag_);
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        windows->PopModalWindow(kDiaryModal);
    }
    board_2d::unregister_script();
}

void game_board::on_scene_left(const TString& /*target*/) {
    skip_button_.scene_left();
}

void game_board::update() {
    board_2d::update();
    somnar_cursor::get().update();
}

void game_board::draw() {
    board_2d::draw();
    somnar_cursor::get().draw();
}

void game_board::game_over() {
    game_over_flag_ = true;
    // What the disk refuses on the way to the end (the time played) is told with the end's own
    // commit when that is refused too, in one notice: a disk that fills at the end is one
    // refusal to the player.
    const unsigned reported = refused_saves_reported();
    auto* players = dynamic_cast<game_profiles*>(&profiles::get());
    if (players != nullptr) {
        players->add_time_played();
    }
    if (game_score_system* score = game_score_system_get(); score != nullptr && score->play_clock) {
        score->play_clock->Stop();
    }
    unregister_script();
    board_2d::game_over();
    refused_saves_join_since(reported);
    if (!KS50::settings_flag("prerelease")) {
        return;
    }
    // The quit is posted: this frame still ends, and the game window popped above goes with
    // the frame's deferred window destruction, the board inside it too.
    if (KS50::TPlatformServices* platform = KS50::TPlatformServices::Get()) {
        platform->PostQuit(0);
    }
}

void game_board::end_game(const std::function<void()>& put_cleared) {
    // The credits' summary shows the playthrough's counts, which its end zeroes: it is made first.
    if (!KS50::settings_flag("prerelease") && !KS50::settings_flag("dawnsight")) {
        credits_show();
    }
    // The playthrough ends with its saved game, in one commit: a refusal is told (its Try again
    // stores it all) and the summary's own end carries it, so the finished story never comes
    // back as a game to resume. What waits for the game's next save (the hint context, as the
    // board left) goes with it: no save of this game follows.
    auto put = [put_cleared] {
        put_cleared();
        profiles::put_with_game();
    };
    if (auto* players = dynamic_cast<game_profiles*>(&profiles::get())) {
        players->finish_playthrough(put);
        return;
    }
    put();
    profiles::set_user_int(kFinished, 1);
}

void game_board::credits_show() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    if (windows == nullptr) {
        return;
    }
    if (!KS50::FileExists(kCreditsFile)) {
        // The playthrough ends all the same; only the roll is missing.
        game_log(kChannel, "No credits: %s is missing", kCreditsFile);
        return;
    }
    auto* modal = new KS50::TModalWindow;
    windows->PushModal(modal);
    windows->CreateWindowsFromFile(modal, kCreditsFile);
}

void game_board::glyphex_enable_part(int part) {
    game_vars::get().glyphex_enable_part(part);
}

bool game_board::glyphex_is_enabled_part(int part) {
    return game_vars::get().glyphex_is_enabled_part(part);
}

void game_board::glyphex_solve_part(int part) {
    game_vars::get().glyphex_solve_part(part);
}

bool game_board::glyphex_is_solved_part(int part) {
    return game_vars::get().glyphex_is_solved_part(part);
}

void game_board::visit_place(TString place) {
    game_vars::get().visit_place(place);
}

bool game_board::place_is_enabled(TString place) {
    return game_vars::get().place_is_enabled(place);
}

TString game_board::get_scene_name() {
    return current_scene_name();
}

void game_board::diary_effect() {
    diary_->effect_start();
}

void game_board::diary_enable(bool on) {
    diary_->set_active(on);
    profiles::set_user_int(kDiaryEnabled, on ? 1 : 0);
}

void game_board::diary_message(TString text, bool casual_only) {
    diary_->message_set(text, casual_only);
}

void game_board::hint_give(const TString& key, bool casual_only) {
    // Before a scene enables the diary the player could never read the hint there, and the
    // spent charge would show nothing: the description box says it instead.
    if (!diary_->active) {
        show_description(game_string(key));
        return;
    }
    diary_message(key, casual_only);
}
