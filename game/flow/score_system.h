// The score at the end of a playthrough: general rules read from "misc/score_conf.lua" (time
// bonus, finished bonus, rank thresholds) over the high-score client, whose local store
// "user:hiscore.dat" keeps the scores and the medals of each player. It also carries the play
// clock that measures a playthrough, and follows the current player for the client.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_bindable.h"
#include "core/text/string.h"
#include "game/flow/game_profiles.h"
#include "services/hiscores/lh_hiscores.h"

namespace KS50 {
class TClock;
class TScript;
}  // namespace KS50

class score_system : public KS50::TLhHiscores,
                     public profile_score_hook,
                     public KS50::TLuaBindable {
public:
    static constexpr const char* kConfFile = "misc/score_conf.lua";
    static constexpr const char* kMedalName = "glyphex_story";

    // The settings key "encryptionkey" must be set: the local store is enciphered with it.
    score_system();
    ~score_system() override;

    // Makes the play clock, registers `num_medals_to_submit` and `num_medals_earned`, takes
    // the mode names (a list ended by null) and mode 0, and reads the table `score`.
    virtual void load_conf(const char* const* names, KS50::TScript& script);
    // Adds the time bonus less the time penalty to s (0 at least), then the finished bonus;
    // the rank is the number of thresholds strictly below the score.
    virtual void compute(int& s, int& rank);

    // Only mode 0 exists; another index changes nothing.
    void select_mode(int index);
    int mode_get() const { return mode; }
    // A score or medal the disk refused is told as a refused save; its Try again writes the
    // whole local table again (the entry waits in the table held in memory). So are the marks
    // of an accepted submission.
    void add_local_score(int score);
    // The summary's score of the end of the story, and the medal of that index (only medal 0
    // exists): they wait for the end's commit (`take_story_end`), and reach the table once it
    // stands (`settle_story_end`), so that one playthrough gives one row whatever is killed or
    // refused on the way.
    void end_story(int score, int medal_index);
    KS50::TString take_story_end() override;
    // The current player's stored end, its row and medal written in one write of the table
    // when either is missing from it. A refusal is told as the others are.
    void settle_story_end() override;
    void set_player(const KS50::TString& name) override;
    unsigned play_clock_ms() override;
    // Only medal 0 exists; another index changes nothing.
    void keep_medal(int index);
    // The Lua functions go.
    void unregister_script();
    // Developer runs (the Lua function `debug_score_record`): the final score computed and
    // added to the local store, as the summary window does at the end, and logged on "score".
    void debug_score_record();

    int mode = 0;
    int per_second_round = 0;
    int max_per_time = 0;
    int penalty_per_second = 0;
    std::vector<int> ranks;
    const char* const* mode_names = nullptr;
    std::shared_ptr<KS50::TClock> play_clock;
    // The configuration file `load_conf` runs.
    KS50::TString conf_file = kConfFile;

protected:
    // An integer of the table `score` (truncated; 0 when missing).
    int conf_int(const char* key) const;
    void OnLocalStoreRefused() override { tell_refused_table(); }

    KS50::TScript* script_ = nullptr;

private:
    void tell_refused_table();

    // Cleared as the score system goes: a Try again still waiting then writes nothing.
    std::shared_ptr<score_system*> self_ = std::make_shared<score_system*>(this);
    // The end of the story `end_story` scored, as stored; empty once taken.
    KS50::TString story_end_;

    int lua_num_medals_to_submit() { return CountUnsubmittedMedals(); }
    int lua_num_medals_earned() { return GetUserMedalCount(); }
};

// This game's terms on top: somnar pieces, the challenge mode, skips and hints used.
class game_score_system : public score_system {
public:
    void load_conf(const char* const* names, KS50::TScript& script) override;
    void compute(int& s, int& rank) override;

    int per_piece = 0;
    int per_challenge = 0;
    int max_per_skip = 0;
    int penalty_per_skip = 0;
    int max_per_help = 0;
    int penalty_per_help = 0;
};

// The process's score system, made by the start-up before any window and deleted at its end;
// null outside.
game_score_system* game_score_system_get();
void game_score_system_startup(const char* const* mode_names, KS50::TScript* script);
void game_score_system_shutdown();
