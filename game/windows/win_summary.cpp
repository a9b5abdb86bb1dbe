#include "game/windows/win_summary.h"

#include <memory>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/format.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/window_manager.h"
#include "core/script/script_number.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_profiles.h"
#include "game/flow/music_manager.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/score_system.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/windows/win_globals.h"

using KS50::TString;

namespace {

// The medal table of the window script and the entry naming the story medal; index 0 is the
// one medal the score system keeps.
constexpr const char* kMedalTable = "medals_idx";
constexpr const char* kStoryMedal = "story";
// The end music: the last scene's theme, then the closing song.
constexpr const char* kEndSongs[] = {"sounds/music/ani4.ogg", "sounds/music/end_of_game.ogg"};

KS50::TWindow* credits_window() {
    KS50::TWindowManager* windows = KS50::TWindowManager::Get();
    KS50::TWindow* root = windows != nullptr ? windows->GetRootWindow() : nullptr;
    return root != nullptr ? root->FindChild(win_summary::kCreditsWindow, -1) : nullptr;
}

void credits_show(bool on) {
    if (KS50::TWindow* credits = credits_window()) {
        const std::uint32_t flags = credits->GetFlags();
        credits->SetFlags(on ? flags | KS50::kWindowVisible : flags & ~KS50::kWindowVisible);
    }
}

// The playthrough is over for the current player: the next one starts afresh. One commit,
// told when refused; nothing at all when the end of the story stored it already.
void game_finish() {
    if (auto* players = dynamic_cast<game_profiles*>(&profiles::get())) {
        players->finish_playthrough(nullptr);
        return;
    }
    profiles::set_user_int("finished", 1);
}

TString number_text(int value) {
    return KS50::Format("%d", value);
}

}  // namespace

win_summary::win_summary() {
    if (KS50::TWindowManager* windows = KS50::TWindowManager::Get()) {
        if (KS50::TModalWindow* top = windows->GetTopModal()) {
            top->SetFocusChild(this);
        }
    }
    // The end screen is read, not played.
    cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
    credits_show(false);
}

win_summary::~win_summary() {
    finish();
}

void win_summary::finish() {
    // Once: the close message and the window's end come in the same frame, and a refused end
    // tried again at both would be told twice.
    if (finished_) {
        return;
    }
    finished_ = true;
    const unsigned before = refused_saves_reported();
    game_finish();
    // A refused end was told as the story ended, and Play on at its notice went on unsaved:
    // this try of the same end on the same disk tells nothing more (the next start on a good
    // disk ends the story again). An end refused in the moment of another refusal the player
    // played on, and never shown, is told now.
    if (refused_saves_told() != told_at_open_ && refused_saves_reported() != before &&
        profiles::unstored()) {
        game_log("pers",
                 "The end of the story was refused again as the summary closed: told "
                 "already, not told again");
        refused_saves_withdraw_since(before);
    }
}

void win_summary::after_post_children_init() {
    told_at_open_ = refused_saves_told();
    int score = 0;
    int rank = 0;
    game_score_system* scores = game_score_system_get();
    if (scores != nullptr) {
        scores->compute(score, rank);
    }
    text_set_child("summary_score", number_text(score));
    text_set_child("summary_pieces", number_text(profiles::get_user_int("somnar_pieces", 0)));
    text_set_child("summary_helps", number_text(profiles::get_user_int("help_tips", 0)));
    text_set_child("summary_skiped", number_text(profiles::get_user_int("puzzle_skips", 0)));
    text_set_child("summary_rank", game_string(KS50::Format("summary_rank_%d", rank)));
    // Written with the end's commit: the table gets the row once the end is stored.
    if (scores != nullptr) {
        scores->end_story(score, medal_index());
    }
    music_start();
}

int win_summary::medal_index() {
    KS50::TScript* script = window_globals::script();
    if (script == nullptr) {
        return -1;
    }
    std::unique_ptr<KS50::TLuaTable> medals = script->GetGlobalTable(kMedalTable);
    return medals ? KS50::ScriptInt(medals->GetNumber(kStoryMedal, 0), 0, kStoryMedal) : 0;
}

void win_summary::music_start() {
    music_manager* music = music_manager::get();
    if (music == nullptr) {
        return;
    }
    music_context_ = music->create_context();
    music->select_context(music_context_);
    for (const char* song : kEndSongs) {
        music->program_add_song(music->load(song, 0));
    }
    music->play(0, false);
}

bool win_summary::OnMessage(KS50::TMessage* message) {
    if (message->GetKind() == KS50::TMessage::kCloseWindow) {
        finish();
        credits_show(true);
    }
    return win_base_fx::OnMessage(message);
}

bool win_summary::OnTaskAnimate() {
    win_base_fx::OnTaskAnimate();
    if (music_manager* music = music_manager::get()) {
        music->update();
    }
    return true;
}
