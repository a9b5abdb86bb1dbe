/*
 * Works out the final score from the player's saved counters and the weights of the Lua
 * configuration, and passes scores and medals to the local table. load_conf has to run first:
 * until then the weights are 0 and the rank list is empty. The game's compute sums its own terms,
 * then the base applies time and completion and picks the rank. A story's end goes from end_story
 * through take_story_end, and comes back from the player's profile in settle_story_end.
 */
#include "game/flow/score_system.h"

#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <utility>

#include "core/script/lua_bind.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/script/script_number.h"
#include "core/window/clock.h"
#include "game/flow/bound_globals.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/profiles.h"
#include "game/model/debug_mode.h"
#include "game/model/game_log.h"
#include "services/hiscores/hiscore_documents.h"
#include "services/hiscores/local_store.h"

using KS50::TString;

namespace {

std::unique_ptr<game_score_system>& the_score_system() {
    static std::unique_ptr<game_score_system> made;
    return made;
}

}  // namespace

score_system::score_system() : KS50::TLhHiscores(true) {}

score_system::~score_system() {
    *self_ = nullptr;
    unregister_script();
}

void score_system::load_conf(const char* const* names, KS50::TScript& script) {
    script_ = &script;
    play_clock = KS50::TClock::Create();
    lua_State* state = script.GetState();
    KS50::PushMemberClosure(state, this, &score_system::lua_num_medals_to_submit);
    KS50::SetGlobalRaw(state, "num_medals_to_submit");
    KS50::PushMemberClosure(state, this, &score_system::lua_num_medals_earned);
    KS50::SetGlobalRaw(state, "num_medals_earned");
    if (debug_mode()) {
        KS50::PushMemberClosure(state, this, &score_system::debug_score_record);
        KS50::SetGlobalRaw(state, "debug_score_record");
    }
    // Only the pointer is kept, so the caller's list must outlive this object.
    mode_names = names;
    select_mode(0);

    script.DoFile(conf_file);
    per_second_round = conf_int("per_second_round");
    max_per_time = conf_int("max_per_time");
    penalty_per_second = conf_int("penalty_per_second");
    ranks.clear();
    std::unique_ptr<KS50::TLuaTable> score = script.GetGlobalTable("score");
    std::unique_ptr<KS50::TLuaTable> list = score ? score->GetTable("ranks") : nullptr;
    // The list ends at its first missing entry or first 0, so {100, 250, 0, 400} gives two ranks.
    for (int i = 1; list; ++i) {
        const int threshold = KS50::ScriptInt(list->GetNumberAt(i, 0), 0, "score rank");
        if (threshold == 0) {
            break;
        }
        ranks.push_back(threshold);
    }
}

int score_system::conf_int(const char* key) const {
    if (script_ == nullptr) {
        return 0;
    }
    std::unique_ptr<KS50::TLuaTable> score = script_->GetGlobalTable("score");
    return score ? KS50::ScriptInt(score->GetNumber(key, 0), 0, key) : 0;
}

// The penalty can eat into the incoming s as well as the time bonus: with s 500, max_per_time 1000
// and a penalty of 2, a time_played of 300 gives 900, while 800 gives -100 and so 0.
void score_system::compute(int& s, int& rank) {
    // Wide sums: a long play time times the penalty must clamp to 0, not wrap round.
    long long total = (long long)s + max_per_time -
                      (long long)profiles::get_user_int("time_played", 0) * penalty_per_second;
    if (total < 0) {
        total = 0;
    }
    // Added after the floor at 0, so a long play time cannot consume this bonus.
    total += (long long)profiles::get_user_int("finished", 0) * per_second_round;
    s = int(std::clamp<long long>(total, INT_MIN, INT_MAX));
    rank = 0;
    // The last threshold below s decides, so the list must ascend for the rank to be a count: with
    // 100, 200, 300 a score of 200 has rank 1 and 201 has rank 2.
    for (size_t i = 0; i < ranks.size(); ++i) {
        if (ranks[i] < s) {
            rank = int(i) + 1;
        }
    }
}

void score_system::select_mode(int index) {
    if (index != 0) {
        return;
    }
    mode = index;
    if (mode_names != nullptr && mode_names[0] != nullptr) {
        SetRequestField(KS50::kHiscoreFieldGameMode, mode_names[0]);
    }
}

void score_system::debug_score_record() {
    int s = 0;
    int rank = 0;
    compute(s, rank);
    add_local_score(s);
    game_log("score", "Final score %d, rank %d", s, rank);
}

void score_system::add_local_score(int score) {
    if (!AddLocalScore(score, false, TString())) {
        tell_refused_table();
    }
}

// The guid is made once, here, and travels with the score. A second call before take_story_end
// replaces the first end.
void score_system::end_story(int score, int medal_index) {
    KS50::TKeptScore kept;
    kept.guid = KS50::NewScoreGuid();
    kept.score = score;
    kept.medal = medal_index == 0;
    story_end_ = KS50::FormatKeptScore(kept);
    game_log("score", "The story ends with a score of %d", score);
}

TString score_system::take_story_end() {
    return std::exchange(story_end_, TString());
}

// Nothing here erases the stored end, so each call offers it again; the guid is what tells
// AddLocalScoreOnce that it is the same one. A stored text that does not parse is passed over
// silently.
void score_system::settle_story_end() {
    KS50::TKeptScore kept;
    if (!KS50::ParseKeptScore(profiles::get_user_str(kStoryEndKey, TString()), kept)) {
        return;
    }
    if (!AddLocalScoreOnce(kept.score, kept.guid, kept.medal ? kMedalName : "")) {
        tell_refused_table();
    }
}

void score_system::tell_refused_table() {
    const TString reason = GetStoreError();
    game_log("score", "The score table could not be written: %s",
             reason.IsEmpty() ? "no reason given" : reason.CStr());
    // The callback shares ownership of the cell, not of the score system, so it can still read the
    // cell after the destructor has put null there.
    refused_file_report(reason, [self = self_] {
        if (*self == nullptr) {
            game_log("score", "No score table to write any more");
            return;
        }
        // This saves without adding the entry again; another refusal opens a new report with the
        // same retry.
        if (!(*self)->SaveLocalStore()) {
            (*self)->tell_refused_table();
        }
    });
}

void score_system::set_player(const TString& name) {
    SetRequestField(KS50::kHiscoreFieldPlayer, name);
}

unsigned score_system::play_clock_ms() {
    if (!play_clock) {
        return 0;
    }
    // A negative reading cast straight to unsigned would become a huge time: -1 would read as
    // 4294967295.
    const int reading = play_clock->GetTime();
    return reading > 0 ? unsigned(reading) : 0;
}

void score_system::keep_medal(int index) {
    if (index != 0) {
        return;
    }
    if (!AddLocalMedal(kMedalName, false, TString())) {
        tell_refused_table();
    }
}

// The script must still be alive here. With script_ cleared, a second call does nothing and
// conf_int answers 0.
void score_system::unregister_script() {
    if (script_ != nullptr) {
        clear_bound_globals(
            *script_, this,
            {"num_medals_to_submit", "num_medals_earned", "keep_medal", "debug_score_record"});
    }
    script_ = nullptr;
}

void game_score_system::load_conf(const char* const* names, KS50::TScript& script) {
    score_system::load_conf(names, script);
    lua_State* state = script.GetState();
    KS50::PushMemberClosure(state, static_cast<score_system*>(this), &score_system::keep_medal);
    KS50::SetGlobalRaw(state, "keep_medal");
    per_piece = conf_int("per_piece");
    per_challenge = conf_int("per_challenge");
    max_per_skip = conf_int("max_per_skip");
    penalty_per_skip = conf_int("penalty_per_skip");
    max_per_help = conf_int("max_per_help");
    penalty_per_help = conf_int("penalty_per_help");
}

// The incoming s is overwritten. With 3 pieces at 100, a challenge bonus of 200, 2 skips at 150
// out of 500 and 5 help tips at 30 out of 100, the sum is 300 + 200 + 200 = 700; the help term of
// -50 is left out.
void game_score_system::compute(int& s, int& rank) {
    auto user = [](const char* key) { return (long long)profiles::get_user_int(key, 0); };
    long long total = user("somnar_pieces") * per_piece;
    if (user("diff_hard") == 1) {
        total += per_challenge;
    }
    const long long k = max_per_skip - user("puzzle_skips") * penalty_per_skip;
    if (k > 0) {
        total += k;
    }
    const long long h = max_per_help - user("help_tips") * penalty_per_help;
    if (h > 0) {
        total += h;
    }
    s = int(std::clamp<long long>(total, INT_MIN, INT_MAX));
    rank = 0;
    score_system::compute(s, rank);
}

game_score_system* game_score_system_get() {
    return the_score_system().get();
}

void game_score_system_startup(const char* const* mode_names, KS50::TScript* script) {
    std::unique_ptr<game_score_system>& made = the_score_system();
    made = std::make_unique<game_score_system>();
    if (script != nullptr) {
        made->load_conf(mode_names, *script);
    }
    if (game_profiles* players = game_profiles_get()) {
        players->set_score_hook(made.get());
    }
    made->set_player(profiles::current_user_name());
    // An end stored by an earlier start whose table write was killed or refused.
    made->settle_story_end();
}

void game_score_system_shutdown() {
    // The profiles were given a bare pointer, so it is taken back before the object goes.
    if (game_profiles* players = game_profiles_get()) {
        players->set_score_hook(nullptr);
    }
    the_score_system().reset();
}
