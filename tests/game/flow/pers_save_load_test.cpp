// The persistence manager over the real database, script and serialiser: the order of a
// save's steps, loads from scratch, one commit per save, the marker file, plain copies, table
// modules and level tables read back through the separate state.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/files/file.h"
#include "core/files/file_index.h"
#include "core/script/lua_function.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_manager.h"
#include "game/flow/pers_table_mod.h"
#include "game/model/debug_mode.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;

// A module that records its calls; `frames` save steps answer 1 before the last answers 0.
struct recording_module : pers_mod {
    // The log is held by reference, so several modules fill one vector and its order is the order
    // of the manager's calls across all of them.
    recording_module(std::vector<std::string>& log, std::string name, int frames = 1)
        : log(log), name(std::move(name)), frames(frames) {}
    void reset() override { log.push_back("reset " + name); }
    int load() override {
        log.push_back("load " + name);
        return 0;
    }
    void prepare_save() override { log.push_back("prepare " + name); }
    int save_step() override {
        log.push_back("save " + name);
        // With frames at 3, steps 1 and 2 answer 1 and step 3 answers 0. The count runs on across
        // saves, so a later save starts a fresh round only if the one before ended on a multiple
        // of frames.
        return ++steps % frames == 0 ? 0 : 1;
    }
    std::vector<std::string>& log;
    std::string name;
    int frames;
    int steps = 0;
};

// A table module holding a number and a text.
struct numbers_module : pers_table_mod {
    // Under the manager's set "game", this name makes the stored key "game_numbers".
    numbers_module() : pers_table_mod("numbers") {}
    void fill_table(KS50::TLuaTable& table) override {
        table.SetNumber("n", n);
        table.SetString("s", s);
    }
    void read_table(KS50::TLuaTable& table) override {
        // The defaults -1 and "?" differ from the fields' starting values, so an entry missing
        // from a table that was read does not look like a table never read.
        n = table.GetNumber("n", -1);
        s = table.GetString("s", "?");
        ++reads;
    }
    // Counts the other outcome of a load that resumes: either read_table gets a table or this is
    // called. Both counters stay put when nothing is to be resumed.
    void on_no_saved_data() override { ++nothing_stored; }
    double n = 0;
    TString s;
    int reads = 0;
    int nothing_stored = 0;
};

struct counting_task : pers_task {
    void run() override { ++runs; }
    int runs = 0;
};

struct PersSaveLoadTest : ::testing::Test {
    PersSaveLoadTest() {
        world.players->add_user("Bob");
        manager = make_manager();
    }
    ~PersSaveLoadTest() override {
        manager.reset();
        // The debug mode is set through a free function and would outlast the fixture, so a test
        // that turned it on must not hand it to the next.
        debug_mode_set(false);
    }
    std::unique_ptr<pers_manager> make_manager() {
        auto made = std::make_unique<pers_manager>();
        // The manager gets a plain pointer to the script, which the world owns, so the world has
        // to outlive it.
        made->init("game", "lv", world.script.get());
        return made;
    }
    void put(const std::string& name) {
        KS50::TFile file;
        // The file stays empty, as these tests only ask whether it exists.
        ASSERT_TRUE(file.Open(("user:" + name).c_str(), KS50::kFileWrite));
    }
    bool exists(const std::string& name) { return std::filesystem::exists(world.path(name)); }
    void lua(const std::string& text) { world.script->DoLuaString(text.c_str()); }
    double number(const std::string& expression) {
        // The value travels through the script's global r, so test scripts should not keep
        // anything of their own there.
        lua("r = " + expression);
        return world.script->GetGlobalNumber("r");
    }

    // Comes before the manager, so it is destroyed after it.
    test_flow::profile_world world;
    std::unique_ptr<pers_manager> manager;
    std::vector<std::string> log;
};

TEST_F(PersSaveLoadTest, ASaveStepsFromTheLastModuleAndPreparesAllButTheFirst) {
    recording_module spec(log, "spec"), lv(log, "lv"), scenes(log, "scenes", 3),
        sounds(log, "sounds"), items(log, "items"), state(log, "state");
    // The order of adding decides the order of saving: spec, added first, is saved last and is the
    // one left out of the prepare calls.
    for (pers_mod* module : {(pers_mod*)&spec, (pers_mod*)&lv, (pers_mod*)&scenes,
                             (pers_mod*)&sounds, (pers_mod*)&items, (pers_mod*)&state}) {
        manager->add_module(module);
    }
    manager->start_save(nullptr, false);
    // One step goes through as many modules as it can. It prepares five, then saves state, items
    // and sounds, and stops at scenes, whose first answer is 1.
    EXPECT_EQ(manager->step(), pers_manager::kBusy);
    EXPECT_EQ(log, (std::vector<std::string>{"prepare state", "prepare items", "prepare sounds",
                                             "prepare scenes", "prepare lv", "save state",
                                             "save items", "save sounds", "save scenes"}));
    log.clear();
    EXPECT_EQ(manager->step(), pers_manager::kBusy);
    // The second step only calls scenes again, which answers 1. Here scenes answers 0 on its third
    // call, and the same step goes on through lv and spec to the end of the save.
    EXPECT_EQ(manager->step(), pers_manager::kSaveDone);
    EXPECT_EQ(log,
              (std::vector<std::string>{"save scenes", "save scenes", "save lv", "save spec"}));
    // The end of a save is reported once; after that the manager is idle.
    EXPECT_EQ(manager->step(), pers_manager::kIdle);
    EXPECT_EQ(profiles::get_user_int("game_pers_saved_game", 0), 1);

    // One scene: the whole save ends in the frame it starts.
    scenes.frames = 1;
    log.clear();
    manager->start_save(nullptr, false);
    EXPECT_EQ(manager->step(), pers_manager::kSaveDone);
}

TEST_F(PersSaveLoadTest, ASaveReachesTheDiskOnlyWhenItEndsAndTheMarkerLastsAsLongAsIt) {
    numbers_module numbers;
    recording_module slow(log, "slow", 3);
    manager->add_module(&numbers);
    // Added last, so it is saved first: its three frames hold the save open before numbers gets
    // its turn.
    manager->add_module(&slow);
    numbers.n = 7;
    counting_task task;
    manager->start_save(&task, true);
    // The marker is on the disk before the first step, so it covers the whole save.
    EXPECT_TRUE(exists("we_are_saving"));
    EXPECT_EQ(manager->step(), pers_manager::kBusy);
    EXPECT_EQ(manager->step(), pers_manager::kBusy);
    // After two busy steps the file still lacks the saved-game key. The third step ends slow,
    // saves numbers and commits the lot.
    EXPECT_EQ(world.committed("game_pers_saved_game"), -1);
    EXPECT_EQ(manager->step(), pers_manager::kSaveDone);
    EXPECT_EQ(task.runs, 1);
    EXPECT_FALSE(exists("we_are_saving"));
    EXPECT_GT(world.committed("game_numbers"), 0);
    EXPECT_GT(world.committed("game_pers_saved_game"), 0);
    EXPECT_GT(world.committed("game_saved_data"), 0);
}

TEST_F(PersSaveLoadTest, TablesComeBackThroughTheSeparateStateAfterARestart) {
    numbers_module numbers;
    manager->add_module(&numbers);
    numbers.n = 42.5;
    // Accented letters, quotes, closing brackets and a line break are what would spoil a Lua text
    // if the serialiser did not escape them properly.
    numbers.s = "Zoë \"quoted\" ]] \n end";
    manager->save_now(false);

    // The old manager goes before the database is reopened. The new manager and module start from
    // their defaults, so 42.5 and the text can come only from what was stored.
    manager.reset();
    world.reopen();
    manager = make_manager();
    numbers_module restored;
    manager->add_module(&restored);
    // The first argument asks for a restart, the second for resuming saved data.
    manager->load_now(false, true);
    EXPECT_EQ(restored.reads, 1);
    EXPECT_EQ(restored.n, 42.5);
    EXPECT_EQ(restored.s, numbers.s);

    // Without resume nothing is read and nothing is reported missing.
    numbers_module untouched;
    manager->add_module(&untouched);
    manager->load_now(false, false);
    // Neither counter can fall below zero, so a sum of 0 means both are 0.
    EXPECT_EQ(untouched.reads + untouched.nothing_stored, 0);
}

TEST_F(PersSaveLoadTest, AStoredTextThatIsRefusedCountsAsNoSavedData) {
    numbers_module numbers;
    manager->add_module(&numbers);
    manager->save_now(false);
    // Run as Lua, this text would never end, so the load must return with it refused. Written over
    // the good text under the same key, it leaves the set still marked as holding data.
    const std::string hostile = "while true do end";
    manager->io->write("game_numbers", hostile.data(), int(hostile.size()));
    manager->load_now(false, true);
    EXPECT_EQ(numbers.reads, 0);
    // A refused text takes the same path as a missing one, and read_table is not called.
    EXPECT_EQ(numbers.nothing_stored, 1);
    EXPECT_TRUE(world.logged("pers: Saved data game_numbers not loaded"));
}

TEST_F(PersSaveLoadTest, LoadsFromScratchOnlyWhenRestartingOrResumingNothing) {
    put("b-ob_game_spec_plain.lua");
    put("b-ob_vars_globals_plain.lua");
    recording_module first(log, "first"), second(log, "second");
    manager->add_module(&first);
    manager->add_module(&second);

    // Nothing is stored, yet without a restart or a resume no module is reset and the plain copies
    // stay.
    manager->load_now(false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"load first", "load second"}));
    EXPECT_TRUE(exists("b-ob_game_spec_plain.lua"));

    log.clear();
    // Resuming with nothing stored starts from scratch: all modules are reset before the first one
    // loads, and the player's plain copies of this set are deleted, while those of vars_globals
    // stay.
    manager->load_now(false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"reset first", "reset second", "load first",
                                             "load second"}));
    EXPECT_FALSE(exists("b-ob_game_spec_plain.lua"));
    EXPECT_TRUE(exists("b-ob_vars_globals_plain.lua"));

    // With data stored, only a restart starts from scratch.
    manager->write_blob("game_spec", "x = 1", 5);
    log.clear();
    manager->load_now(false, true);
    EXPECT_EQ(log, (std::vector<std::string>{"load first", "load second"}));
    EXPECT_TRUE(manager->has_saved_data);
    log.clear();
    // A restart wins over resume: the stored data is cleared, and both the manager's field and the
    // storage itself say so.
    manager->load_now(true, true);
    EXPECT_EQ(log.front(), "reset first");
    EXPECT_FALSE(manager->has_saved_data);
    EXPECT_FALSE(manager->io->has_saved_data());
}

TEST_F(PersSaveLoadTest, ADisabledManagerRunsTheTaskAtOnceAndWritesNothing) {
    numbers_module numbers;
    manager->add_module(&numbers);
    manager->enabled = false;
    counting_task task;
    // No save begins, but the task still runs, so whatever is to follow the save is not lost.
    manager->start_save(&task, true);
    EXPECT_EQ(task.runs, 1);
    EXPECT_FALSE(manager->saving);
    EXPECT_FALSE(exists("we_are_saving"));
    EXPECT_EQ(manager->step(), pers_manager::kIdle);
    EXPECT_EQ(world.committed("game_numbers"), -1);
}

TEST_F(PersSaveLoadTest, SaveTableStoresTheTextOrNothingAndPlainCopiesFollowTheDebugFlag) {
    // lv_g.a.up points back to lv_g, so writing the table out by following its entries would never
    // finish.
    lua("game_state = {state = 4, break_object = 'note'} lv_g = {a = {}} lv_g.a.up = lv_g");
    manager->save_table("state", "game_state");
    EXPECT_GT(world.committed("game_state"), 0);
    // A cycle: the serialiser fails, and the text of the table before is not stored for it.
    manager->save_table("lv", "lv_g");
    EXPECT_EQ(world.committed("game_lv"), -1);
    EXPECT_TRUE(world.logged("pers: Table lv_g not saved: the serialiser failed"));

    manager->plain_copies = true;
    manager->save_table("state", "game_state");
    EXPECT_FALSE(exists("b-ob_game_state_plain.lua"));
    // A plain copy needs both plain_copies and the debug mode: the same call made without the
    // latter left no file. Its name joins the encoded player name, the key and "_plain.lua".
    debug_mode_set(true);
    manager->save_table("state", "game_state");
    EXPECT_TRUE(exists("b-ob_game_state_plain.lua"));

    // Without the serialiser function the table is skipped with a log line, and nothing is stored
    // for its key.
    manager->save_table_fn.reset();
    lua("game_spec = {}");
    manager->save_table("spec", "game_spec");
    EXPECT_EQ(world.committed("game_spec"), -1);
    EXPECT_TRUE(world.logged("pers: No serialiser: table game_spec not saved"));
}

TEST_F(PersSaveLoadTest, LevelTablesAreFreshOnRestartOrWhenNothingUsableIsStored) {
    lua("lv_g = {visits = 3, name = 'Zoë'}");
    manager->save_table("lv", "lv_g");
    manager->refresh_saved_data();
    // With the global gone, the 3 visits checked below can come only from the stored text.
    lua("lv_g = nil");
    load_saved_table(*manager, "game_lv", "lv_g", false);
    EXPECT_EQ(number("lv_g.visits"), 3);
    // The last argument asks for a restart, which gives an empty table although a good text is
    // stored.
    load_saved_table(*manager, "game_lv", "lv_g", true);
    EXPECT_EQ(number("(next(lv_g) == nil) and 1 or 0"), 1);
    // An escape byte followed by "Lua" is how a precompiled Lua chunk begins. Such a text is not
    // usable as a saved table, so the level gets a fresh one.
    const std::string binary = "\x1bLua";
    manager->io->write("game_lv", binary.data(), int(binary.size()));
    load_saved_table(*manager, "game_lv", "lv_g", false);
    EXPECT_EQ(number("(next(lv_g) == nil) and 1 or 0"), 1);
}

}  // namespace
