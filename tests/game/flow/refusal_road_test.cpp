// One short road of a player through the players' store, with the disk refusing one write
// of it: for each N, the Nth write of stored data fails (a disk full for a moment). The road
// is a first start with a name, a new player, a choice of player, a rename, an option, a
// hint, a skip, a save, Main menu and quit, each as the game's windows do it. The player
// answers every refusal told with Try again, as soon as it is told. Then the stored players,
// the current player, the variables and the counts equal what the game showed, after every
// step and after a restart: a refusal that is neither told nor carried by a later commit
// shows as a value the restart does not find.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/script/lua_table.h"
#include "game/flow/cooldown.h"
#include "game/flow/game_options.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/pers_manager.h"
#include "game/flow/pers_table_mod.h"
#include "game/flow/powerhelp.h"
#include "game/flow/skip_button_manager.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;

// The game's progress in one number, saved as the game saves its modules.
struct number_module : pers_table_mod {
    number_module() : pers_table_mod("number") {}
    void fill_table(KS50::TLuaTable& table) override { table.SetNumber("n", n); }
    void read_table(KS50::TLuaTable& table) override { n = int(table.GetNumber("n", -1)); }
    int n = 0;
};

// The hint and skip buttons' count of a use.
struct use_counts : puntitos_cooldown {
    static void use(const char* key) { count_use(key); }
};

// The play clock Main menu adds to the player's time played.
struct clock_hook : profile_score_hook {
    void set_player(const TString&) override {}
    unsigned play_clock_ms() override { return 61000; }
};

// What the players' store holds, as the game reads it.
struct road_state {
    std::vector<std::string> players;
    std::string current;
    int mute = -1;
    int hints = -1;
    int skips = -1;
    int time_played = -1;
    int number = -1;
    std::vector<std::string> places;

    bool operator==(const road_state& other) const {
        return players == other.players && current == other.current && mute == other.mute &&
               hints == other.hints && skips == other.skips && time_played == other.time_played &&
               number == other.number && places == other.places;
    }
};

void PrintTo(const road_state& state, std::ostream* out) {
    *out << "players";
    for (const std::string& name : state.players) {
        *out << " " << name;
    }
    *out << ", current " << state.current << ", mute " << state.mute << ", hints " << state.hints
         << ", skips " << state.skips << ", time " << state.time_played << ", number "
         << state.number << ", places";
    for (const std::string& place : state.places) {
        *out << " " << place;
    }
}

// The players and the current player as another program would find them on the disk.
road_state stored_players() {
    road_state state;
    KS50::TPrefsDB database(true);
    for (int i = 0; i < database.GetNumUsers(); ++i) {
        state.players.emplace_back(database.GetString(profiles::kNameKey, "", i).CStr());
    }
    const int current = database.GetInt(profiles::kCurrentUserKey, -1, KS50::TPrefsDB::kGlobals);
    state.current = database.GetString(profiles::kNameKey, "", current).CStr();
    state.mute = database.GetInt("mute", -1, current);
    return state;
}

// The storage fault hook is armed before the database opens (its file layer is chosen then);
// a road's writes are counted from its first step, the players' file made already.
struct armed_hook {
    armed_hook() { KS50::SetStorageFault("full:1000000000"); }
    ~armed_hook() { KS50::SetStorageFault(""); }
};

class road {
public:
    // `fault` for the storage fault hook from the first step on.
    explicit road(const char* fault) {
        vars.init(world.script.get());
        world.players->set_vars_hook(&vars);
        world.players->set_score_hook(&clock);
        vars.select_user();
        manager.init("game", "lv", world.script.get());
        manager.add_module(&number);
        KS50::SetStorageFault(fault);
    }
    ~road() {
        world.players->set_vars_hook(nullptr);
        world.players->set_score_hook(nullptr);
        manager.remove_module(&number);
        vars.shutdown();
        refused_saves_clear();
        game_options::get() = game_options();
    }

    // The whole road, each refusal answered with Try again; whether every step showed what
    // the disk then held.
    void play() {
        step("a first start with a name", [] {
            profiles::get().add_user("Ann");
            game_options::get().player_name = profiles::current_user_name();
        });
        step("a new player", [] { profiles::get().add_user("Bob"); });
        step("a choice", [] {
            profiles::get().select_user(0);
            game_options::get().reload();
        });
        step("a rename", [] { profiles::get().rename_user(0, "Anna"); });
        step("an option", [] {
            game_options& options = game_options::get();
            options.mute = true;
            options.save();
        });
        step("a hint", [] { use_counts::use(powerhelp::kHintsUsedKey); });
        step("a skip", [] { use_counts::use(skip_button_manager::kSkipsUsedKey); });
        step("a save", [this] {
            vars.visit_place("porch");
            number.n = 8;
            save();
        });
        step("Main menu", [this] {
            vars.visit_place("study");
            number.n = 9;
            save();
            world.players->add_time_played();
        });
        shown_at_quit = shown();
        step("quit", [this] { vars.shutdown(); });
    }

    // What the game shows: the players' list, the greeting's name, the options, the counts of
    // the summary, the game and its variables as played.
    road_state shown() {
        road_state state;
        for (int i = 0; i < profiles::num_users(); ++i) {
            state.players.emplace_back(profiles::user_name(i).CStr());
        }
        state.current = profiles::current_user_name().CStr();
        state.mute = profiles::get_user_int("mute", -1);
        state.hints = profiles::get_user_int(powerhelp::kHintsUsedKey, -1);
        state.skips = profiles::get_user_int(skip_button_manager::kSkipsUsedKey, -1);
        state.time_played = profiles::get_user_int("time_played", -1);
        state.number = number.n;
        for (const TString& place : vars.active_places) {
            state.places.emplace_back(place.CStr());
        }
        return state;
    }

    // The program started again over the same folder.
    road_state restarted() {
        world.reopen();
        game_vars reader;
        reader.init(world.script.get());
        reader.select_user();
        pers_manager game;
        game.init("game", "lv", world.script.get());
        number_module read;
        read.n = -1;
        game.add_module(&read);
        game.load_now(false, true);
        game.remove_module(&read);
        std::vector<TString> places = reader.active_places;
        reader.shutdown();
        road_state state = shown();
        state.number = read.n;
        state.places.clear();
        for (const TString& place : places) {
            state.places.emplace_back(place.CStr());
        }
        return state;
    }

    // The steps whose shown players or options were not what the disk held.
    std::vector<std::string> unstored;
    road_state shown_at_quit;

private:
    template <typename work>
    void step(const char* what, work run) {
        run();
        // The notices, one by one, each answered with Try again.
        for (int told = 0; refused_save_waiting() && told < 10; ++told) {
            refused_save_take().retry();
        }
        if (refused_save_waiting()) {
            unstored.push_back(std::string(what) + ": Try again never stored it");
            refused_saves_clear();
        }
        road_state on_disk = stored_players();
        road_state seen = shown();
        seen.hints = seen.skips = seen.time_played = seen.number = -1;
        seen.places.clear();
        if (!(on_disk == seen)) {
            std::ostringstream text;
            text << what << ": shown ";
            PrintTo(seen, &text);
            text << "; stored ";
            PrintTo(on_disk, &text);
            unstored.push_back(text.str());
        }
    }
    // The game's own save: refused, its notice's Try again saves again.
    void save() {
        if (!manager.save_now(false)) {
            manager.save_now(false);
        }
    }

public:
    armed_hook hook;
    test_flow::profile_world world;
    game_vars vars;
    pers_manager manager;
    number_module number;
    clock_hook clock;
};

// The writes of the whole road, counted on a disk that refuses none.
long long RoadWrites() {
    road whole("full:1000000000");
    whole.play();
    return KS50::StorageWritesCounted();
}

TEST(RefusalRoad, EveryRefusedWriteIsToldOrCarriedAndTheRestartFindsWhatTheGameShowed) {
    const long long writes = RoadWrites();
    ASSERT_GT(writes, 10);
    road_state whole;
    {
        road clean("");
        clean.play();
        whole = clean.shown_at_quit;
        EXPECT_EQ(clean.unstored, std::vector<std::string>{});
        EXPECT_EQ(clean.restarted(), whole);
    }
    EXPECT_EQ(whole.players, (std::vector<std::string>{"Anna", "Bob"}));
    EXPECT_EQ(whole.current, "Anna");
    EXPECT_EQ(whole.hints, 1);
    EXPECT_EQ(whole.skips, 1);
    for (long long n = 1; n <= writes; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(writes) + " refused");
        road refused(("refuse:" + std::to_string(n)).c_str());
        refused.play();
        // Every refusal was told and tried again with room: the road ends where the clean one
        // does.
        EXPECT_EQ(refused.unstored, std::vector<std::string>{});
        EXPECT_EQ(refused.shown_at_quit, whole);
        EXPECT_EQ(refused.restarted(), whole);
    }
}

}  // namespace
