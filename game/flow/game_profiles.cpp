#include "game/flow/game_profiles.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>

#include "core/script/lua_bind.h"
#include "core/script/script.h"
#include "core/settings/settings_flag.h"
#include "core/text/format.h"
#include "game/flow/game_options.h"
#include "game/flow/game_vars.h"
#include "game/model/debug_mode.h"

using KS50::TString;

namespace {

const char* const kPredicates[] = {"is_playthrough_started", "is_collectors_edition",
                                   "is_playing_collectors",  "is_pre_release",
                                   "is_tutorialized",        "skip_tutorial"};

std::unique_ptr<game_profiles>& the_profiles() {
    static std::unique_ptr<game_profiles> made;
    return made;
}

constexpr const char* kFinishedKey = "finished";
// Zeroed in this order when a playthrough starts over.
const char* const kProgressKeys[] = {"time_played",       "puzzle_skips",   "help_tips",
                                     "difficulty_chosen", "playthrough_on", "diary_enabled"};

}  // namespace

game_profiles::~game_profiles() {
    // Every predicate goes, `is_playing_collectors` too: a script calling one after this
    // would only meet an error.
    clear_globals(script(), kPredicates, int(std::size(kPredicates)));
}

void game_profiles::init(int flag, KS50::TScript* script) {
    profiles::init(flag, script);
    if (script == nullptr) {
        return;
    }
    lua_State* state = script->GetState();
    auto bind = [state, this](const char* name, auto member) {
        KS50::PushMemberClosure(state, this, member);
        KS50::SetGlobalRaw(state, name);
    };
    bind("is_playthrough_started", &game_profiles::lua_is_playthrough_started);
    bind("is_collectors_edition", &game_profiles::lua_is_collectors_edition);
    bind("is_playing_collectors", &game_profiles::lua_is_playing_collectors);
    bind("is_pre_release", &game_profiles::lua_is_pre_release);
    bind("is_tutorialized", &game_profiles::lua_is_tutorialized);
    bind("skip_tutorial", &game_profiles::lua_skip_tutorial);
}

void game_profiles::leave_user() {
    if (vars_hook_ != nullptr) {
        vars_hook_->save();
    }
}

void game_profiles::enter_user() {
    if (score_hook_ != nullptr) {
        score_hook_->set_player(current_user_name());
        settle_when_stored();
    }
    if (vars_hook_ != nullptr) {
        vars_hook_->select_user();
    }
}

void game_profiles::new_user_values(int index) {
    write_new(index, kFinishedKey, 0);
    write_new(index, "tutorial_on", 1);
    for (const char* key : kProgressKeys) {
        write_new(index, key, 0);
    }
    // A new player starts with the options in effect: making a player never switches the
    // screen or the sound. Kept in the player's own commit, they come with a Try again of a
    // refused new player too.
    for (const auto& [key, value] : game_options::get().stored()) {
        write_new(index, key, value);
    }
}

bool game_profiles::add_user(const TString& name) {
    if (!profiles::add_user(name)) {
        return false;
    }
    if (vars_hook_ != nullptr) {
        vars_hook_->clear();
    }
    return true;
}

void game_profiles::settle_when_stored() {
    // The table gets a row only for an end the players' file holds: one that waits unstored
    // could still be lost with the run, and the story ended and scored again. The row is the
    // player's whose end it is, whoever is current once it is stored; that player is found
    // again by the end itself (its score's own id), which neither a rename nor the delete of
    // another player changes.
    const TString end = get_user_str(profile_score_hook::kStoryEndKey, TString());
    if (end.IsEmpty()) {
        return;
    }
    when_stored([this, end] {
        if (score_hook_ == nullptr) {
            return;
        }
        int owner = kNoUser;
        for (int index = 0; owner == kNoUser && index < num_users(); ++index) {
            as_user(index, [&owner, &end, index] {
                if (get_user_str(profile_score_hook::kStoryEndKey, TString()) == end) {
                    owner = index;
                }
            });
        }
        // None: the end went with its player.
        as_user(owner, [this] {
            score_hook_->set_player(current_user_name());
            score_hook_->settle_story_end();
        });
        score_hook_->set_player(current_user_name());
    });
}

namespace {

// The current player's progress values zeroed (the playthrough marked finished, when asked, and
// `also` written) in one commit; refused, told as `what`.
bool store_progress_reset(const char* what, bool finished, std::function<void()> also) {
    return profiles::store_for_user(what, [finished, also = std::move(also)] {
        if (finished) {
            profiles::set_user_int(kFinishedKey, 1, false);
        }
        for (const char* key : kProgressKeys) {
            profiles::set_user_int(key, 0, false);
        }
        if (also) {
            also();
        }
    });
}

}  // namespace

void game_profiles::put_vars_cleared() {
    auto* players = dynamic_cast<game_profiles*>(&get());
    if (players != nullptr && players->vars_hook_ != nullptr) {
        players->vars_hook_->put_cleared();
    }
}

void game_profiles::reset_progress() {
    store_progress_reset("The progress started over", false, &game_profiles::put_vars_cleared);
    if (vars_hook_ != nullptr) {
        vars_hook_->clear();
    }
}

void game_profiles::finish_playthrough(const std::function<void()>& also) {
    const bool zeroed = std::all_of(std::begin(kProgressKeys), std::end(kProgressKeys),
                                    [](const char* key) { return get_user_int(key, 0) == 0; });
    // The score goes into the end's own commit: written to the table before it, a kill or a
    // refusal of the commit would bring the story back at its last save, to be ended, and
    // scored, again.
    const TString scored = score_hook_ != nullptr ? score_hook_->take_story_end() : TString();
    std::function<void()> put = also;
    if (scored.IsNotEmpty()) {
        put = [also, scored] {
            if (also) {
                also();
            }
            set_user_str(profile_score_hook::kStoryEndKey, scored, false);
        };
    }
    // The summary finishes the playthrough again as it closes: a commit that writes nothing new
    // would only be one more to refuse and tell.
    if (put || !zeroed || get_user_int(kFinishedKey, 0) != 1) {
        // The variables are emptied in the end's own commit: left to the exit's save of the
        // variables, a crash or a refusal before it would start the next new game with the
        // finished story's places.
        auto with_vars = [put] {
            if (put) {
                put();
            }
            put_vars_cleared();
        };
        store_progress_reset("The end of the story", true, with_vars);
    } else if (unstored()) {
        // An end refused and played on waits unstored: the summary's close tries it once more,
        // so that a disk with room again stores it (and its score reaches the table) now.
        const TString what = KS50::Printf("The end of the story of %s", current_user_name().CStr());
        commit_or_tell(what.CStr(), true);
    }
    // The score of the end reaches the table once the end is stored.
    if (score_hook_ != nullptr) {
        settle_when_stored();
    }
    if (vars_hook_ != nullptr) {
        vars_hook_->clear();
    }
}

bool game_profiles::is_pre_release() {
    return KS50::settings_flag("prerelease");
}

namespace {

constexpr const char* kTimePlayedKey = "time_played";

// "time_played" and the clock's whole seconds, summed wide: a stored count near the top of the
// range (an edited profile) stays there rather than wrapping round. False for no whole second.
bool time_played_after(profile_score_hook* clock, int& total) {
    if (clock == nullptr) {
        return false;
    }
    const long long seconds = clock->play_clock_ms() / 1000;
    if (seconds <= 0) {
        return false;
    }
    const long long sum = (long long)profiles::get_user_int(kTimePlayedKey, 0) + seconds;
    total = int(std::clamp<long long>(sum, INT_MIN, INT_MAX));
    return true;
}

}  // namespace

void game_profiles::add_time_played() {
    int total = 0;
    if (time_played_after(score_hook_, total)) {
        set_user_int(kTimePlayedKey, total);
    }
}

void game_profiles::add_time_played_with_game() {
    int total = 0;
    if (time_played_after(score_hook_, total)) {
        set_user_int_with_game(kTimePlayedKey, total);
    }
}

bool game_profiles::lua_is_playthrough_started() {
    return get_user_int("playthrough_on", 0) != 0;
}

bool game_profiles::lua_is_collectors_edition() {
    return debug_mode() && script() != nullptr && script()->GetGlobalNumber("collector") == 1;
}

bool game_profiles::lua_is_playing_collectors() {
    return script() != nullptr && script()->GetGlobalNumber("global_play_col") == 1;
}

bool game_profiles::lua_is_tutorialized() {
    return get_user_int("tutorial_on", 1) != 0;
}

void game_profiles::lua_skip_tutorial() {
    set_user_int("tutorial_on", 0);
}

void game_profiles_startup(KS50::TScript* script) {
    std::unique_ptr<game_profiles>& made = the_profiles();
    profiles::install(nullptr);
    made = std::make_unique<game_profiles>();
    made->init(1, script);
    made->set_vars_hook(&game_vars::get());
    profiles::install(made.get());
    game_options& options = game_options::get();
    options.load(script);
    options.apply();
    options.write_flash_volume();
    if (script != nullptr) {
        options.register_script(*script);
    }
}

void game_profiles_shutdown() {
    profiles::install(nullptr);
    the_profiles().reset();
}

game_profiles* game_profiles_get() {
    return the_profiles().get();
}
