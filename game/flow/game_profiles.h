// The game's own profiles: the per-player progress keys of this game (tutorial, playthrough,
// play time and the like), its script predicates, and what choosing another player does to
// the game variables and the score's player.
#pragma once

#include <functional>
#include <map>

#include "game/flow/profiles.h"

// The game variables' side of a change of player. The game-variables store fills it in.
class profile_vars_hook {
public:
    virtual ~profile_vars_hook() = default;
    // Saves the variables of the player who is current now (before the change).
    virtual void save() = 0;
    // Loads the variables of the player who has just become current.
    virtual void select_user() = 0;
    // Forgets the current player's variables (a new playthrough).
    virtual void clear() = 0;
    // Empty variables for the player the profiles speak for, into the database's open
    // transaction, for the commit of the playthrough's end or start: a crash or a refusal after
    // it never brings the finished story's places back into a new game. The variables loaded
    // stay as they are.
    virtual void put_cleared() {}
};

// The score system's side. The score system fills it in.
class profile_score_hook {
public:
    // The player's value that keeps the score of the player's last end of the story, stored in
    // the end's own commit: the score table gets its row only once the end is stored, and a
    // start after a kill or a refusal of the table's write still finds it to write.
    static constexpr const char* kStoryEndKey = "story_end_score";

    virtual ~profile_score_hook() = default;
    // The name the high-score requests carry for the player.
    virtual void set_player(const KS50::TString& name) = 0;
    // Milliseconds on the play clock.
    virtual unsigned play_clock_ms() = 0;
    // The score of the end of the story the summary computed, as the value kStoryEndKey keeps
    // it; handed over once (empty: none waits).
    virtual KS50::TString take_story_end() { return KS50::TString(); }
    // The current player's stored end of the story reaches the score table, unless the table
    // holds it already.
    virtual void settle_story_end() {}
};

class game_profiles : public profiles {
public:
    game_profiles() = default;
    ~game_profiles() override;

    // The base's set-up, then the predicates of the script.
    void init(int flag, KS50::TScript* script) override;
    // The new player starts unfinished, with the tutorial to come and no progress (stored in
    // the add's own commit) and no game variables.
    bool add_user(const KS50::TString& name) override;

    // The current player's progress back to nothing, in one commit, game variables included.
    // Refused, told; its Try again zeroes them again for the player of that name.
    void reset_progress();
    // The playthrough is over: "finished", the progress and the game variables back to nothing,
    // the score the summary computed (the score hook's story end) and what `also` writes into
    // the open transaction (the saved game's clearing) in one commit, the variables in memory
    // forgotten; then the stored end's score reaches the score table. Refused, told; it waits,
    // read as written, for the next commit (its Try again, or the game's next one), and the
    // score reaches the table once the end is stored. A player already finished with nothing
    // to zero and nothing else to write stores nothing, but for what waits unstored, which is
    // tried once more (the summary's close after an end played on).
    void finish_playthrough(const std::function<void()>& also);
    // The settings flag "prerelease".
    static bool is_pre_release();
    // The play clock's whole seconds join the current player's "time_played", in a commit of
    // its own (told when refused); nothing is written for none.
    void add_time_played();
    // The same, waiting for the commit of the next game save (the leaving save), which stores
    // the time with the game it was played in (`set_user_int_with_game`).
    void add_time_played_with_game();

    // Not owned; null when nobody listens.
    void set_vars_hook(profile_vars_hook* hook) { vars_hook_ = hook; }
    void set_score_hook(profile_score_hook* hook) { score_hook_ = hook; }

protected:
    // Saves the previous player's game variables (their commit stores the change of player
    // too).
    void leave_user() override;
    // The score and the game variables follow the new player.
    void enter_user() override;
    void new_user_values(int index) override;

private:
    // The installed game profiles' variables emptied for the player spoken for (a Try again may
    // run after these profiles have gone).
    static void put_vars_cleared();
    // The current player's end of the story reaches the score table once nothing waits
    // unstored, as that player's row, whoever is current then.
    void settle_when_stored();
    bool lua_is_playthrough_started();
    bool lua_is_collectors_edition();
    bool lua_is_playing_collectors();
    bool lua_is_pre_release() { return is_pre_release(); }
    bool lua_is_tutorialized();
    void lua_skip_tutorial();

    profile_vars_hook* vars_hook_ = nullptr;
    profile_score_hook* score_hook_ = nullptr;
};

// The game's start-up of the players and their options: the process's profiles made over the
// database, installed, and given to the script; the current player's options loaded,
// applied and written for Flash.
void game_profiles_startup(KS50::TScript* script);
// The exit's counterpart: the profiles uninstalled and deleted.
void game_profiles_shutdown();
// The process's game profiles between the two; null outside.
game_profiles* game_profiles_get();
