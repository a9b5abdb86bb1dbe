// The persistence manager when things go wrong or overlap: a save asked for while a level
// loads waits for the load (and its task) and then saves; the same save asked again while it
// runs goes on; a save whose commit the disk refuses is reported, keeps the last good save,
// runs no task and waits until the owner tries again or gives it up. A level's table written
// outside a save fails the same way, unless a save asked for at once takes it along. The game
// variables ride in every game save's commit, and their own refused saves at a change of
// player, like the options', wait to be told.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/script/lua_table.h"
#include "game/flow/game_options.h"
#include "game/flow/game_vars.h"
#include "game/flow/pers_io.h"
#include "game/flow/pers_io_refusals.h"
#include "game/flow/pers_manager.h"
#include "game/flow/pers_table_mod.h"
#include "tests/game/flow/profile_world.h"

namespace {

using KS50::TString;

// A table module holding one number; it also records when it is saved and loaded.
struct number_module : pers_table_mod {
    explicit number_module(std::vector<std::string>& log) : pers_table_mod("number"), log(log) {}
    void fill_table(KS50::TLuaTable& table) override {
        log.push_back("save");
        table.SetNumber("n", n);
    }
    void read_table(KS50::TLuaTable& table) override { n = int(table.GetNumber("n", -1)); }
    std::vector<std::string>& log;
    int n = 0;
};

// Takes `frames` frames to load and to save.
struct slow_module : pers_mod {
    explicit slow_module(int frames) : frames(frames) {}
    int load() override { return ++load_steps % frames == 0 ? 0 : 1; }
    int save_step() override { return ++save_steps % frames == 0 ? 0 : 1; }
    int frames;
    int load_steps = 0;
    int save_steps = 0;
};

struct logging_task : pers_task {
    logging_task(std::vector<std::string>& log, std::string name)
        : log(log), name(std::move(name)) {}
    void run() override { log.push_back(name); }
    std::vector<std::string>& log;
    std::string name;
};

// The storage fault hook is armed before the database opens (its file layer is chosen
// then), with a count no test reaches until it asks for a full disk.
struct armed_hook {
    armed_hook() { KS50::SetStorageFault("full:1000000000"); }
    ~armed_hook() { KS50::SetStorageFault(""); }
};

struct PersFailureTest : ::testing::Test {
    PersFailureTest() {
        world.players->add_user("Bob");
        manager.init("game", "lv", world.script.get());
        manager.add_module(&number);
        manager.add_module(&slow);
    }
    ~PersFailureTest() override {
        manager.remove_module(&number);
        manager.remove_module(&slow);
    }
    // Steps until the manager answers one of the two; the answer.
    int step_until(int a, int b) {
        for (int frame = 0; frame < 100; ++frame) {
            const int status = manager.step();
            if (status == a || status == b) {
                return status;
            }
        }
        return -1;
    }
    int stored_number() {
        pers_manager reader;
        reader.init("game", "lv", world.script.get());
        std::vector<std::string> ignored;
        number_module read(ignored);
        reader.add_module(&read);
        read.n = -2;
        reader.load_now(false, true);
        reader.remove_module(&read);
        return read.n;
    }
    bool marker() const { return std::filesystem::exists(world.path("we_are_saving")); }

    armed_hook hook;
    test_flow::profile_world world;
    std::vector<std::string> log;
    number_module number{log};
    slow_module slow{3};
    pers_manager manager;
    logging_task loaded{log, "load task"};
    logging_task closed{log, "close task"};
};

TEST_F(PersFailureTest, ASaveAskedForDuringALoadWaitsForTheLoadThenSavesThenRunsItsTask) {
    number.n = 5;
    manager.start_load(&loaded, false, false);
    EXPECT_EQ(manager.step(), pers_manager::kBusy);
    // The close arrives while the level loads.
    manager.start_save(&closed, true);
    EXPECT_EQ(step_until(pers_manager::kLoadDone, pers_manager::kSaveDone),
              pers_manager::kLoadDone);
    EXPECT_EQ(log, (std::vector<std::string>{"load task"})) << "the close ran before its save";
    EXPECT_TRUE(manager.busy());
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kIdle), pers_manager::kSaveDone);
    EXPECT_EQ(log, (std::vector<std::string>{"load task", "save", "close task"}));
    EXPECT_FALSE(marker());
    EXPECT_EQ(manager.step(), pers_manager::kIdle);
    EXPECT_EQ(stored_number(), 5);
}

TEST_F(PersFailureTest, TheSameSaveAskedAgainWhileItRunsGoesOnAndEndsOnce) {
    manager.start_save(&closed, true);
    EXPECT_EQ(manager.step(), pers_manager::kBusy);
    manager.start_save(&closed, true);  // a second close
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kIdle), pers_manager::kSaveDone);
    EXPECT_EQ(slow.save_steps, 3) << "the save started over";
    EXPECT_EQ(manager.step(), pers_manager::kIdle);
    EXPECT_EQ(log, (std::vector<std::string>{"save", "close task"}));
    EXPECT_FALSE(marker());
}

TEST_F(PersFailureTest, ARefusedCommitIsReportedKeepsTheLastSaveAndWaitsForTheOwner) {
    number.n = 1;
    ASSERT_TRUE(manager.save_now(false));
    number.n = 2;
    manager.start_save(&closed, true);
    KS50::SetStorageFault("full:1");  // the disk fills while the save runs
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kSaveFailed),
              pers_manager::kSaveFailed);
    EXPECT_TRUE(manager.save_failed());
    EXPECT_FALSE(manager.failure_reason().IsEmpty());
    EXPECT_TRUE(world.logged(manager.failure_reason().CStr())) << "the log names the error";
    EXPECT_EQ(log, (std::vector<std::string>{"save", "save"}))
        << "the task ran: the quit came unsaved";
    EXPECT_FALSE(marker());
    // It waits: nothing else happens until the owner chooses.
    EXPECT_EQ(manager.step(), pers_manager::kSaveFailed);
    EXPECT_EQ(manager.step(), pers_manager::kSaveFailed);
    EXPECT_EQ(stored_number(), 1);

    // Room again: trying again stores the save and only then runs its task.
    KS50::SetStorageFault("full:1000000000");
    manager.retry_save();
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kSaveFailed),
              pers_manager::kSaveDone);
    EXPECT_EQ(log, (std::vector<std::string>{"save", "save", "save", "close task"}));
    EXPECT_EQ(stored_number(), 2);
}

// A failed save given up runs its task. Played on, what it wrote reads as written and rides the
// next commit, which stores it whole once the disk has room; left unsaved (the player leaving
// without it), it is taken back and the save before stays, as a synchronous save's refusal is.
TEST_F(PersFailureTest, AFailedSaveGivenUpRunsItsTaskAndIsKeptOnlyWhenPlayedOn) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "Play on" : "Leave unsaved");
        number.n = 1;
        ASSERT_TRUE(manager.save_now(false));
        log.clear();
        number.n = 3;
        KS50::SetStorageFault("full:1");
        EXPECT_FALSE(manager.save_now(false)) << "a synchronous save says it failed";
        EXPECT_FALSE(manager.save_failed());
        EXPECT_EQ(stored_number(), 1);
        manager.start_save(&closed, false);
        ASSERT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kSaveFailed),
                  pers_manager::kSaveFailed);
        EXPECT_EQ(stored_number(), 1) << "a refused save read before the player answered";
        manager.abandon_save(keep);
        EXPECT_EQ(log.back(), "close task");
        EXPECT_EQ(manager.step(), pers_manager::kIdle);
        EXPECT_EQ(stored_number(), keep ? 3 : 1);
        KS50::SetStorageFault("full:1000000000");
        // Room again: the next commit, of a value of its own, carries what waits.
        profiles::set_user_int("tutorial_on", keep ? 0 : 1);
        ASSERT_TRUE(profiles::commit());
        world.reopen();
        EXPECT_EQ(stored_number(), keep ? 3 : 1);
        EXPECT_EQ(profiles::get_user_int("game_pers_saved_game", 0), 1);
    }
}

// A level's table written as the level is left, refused: the manager waits as for a refused
// save, and trying again stores the held text; given up, it reads as written and goes with the
// next save.
TEST_F(PersFailureTest, ALevelTableTheDiskRefusesWaitsForTheOwnerAndIsNeverLost) {
    ASSERT_TRUE(manager.save_now(false));
    const auto stored_text = [this](const char* key) {
        pers_manager reader;
        reader.init("game", "lv", world.script.get());
        reader.refresh_saved_data();
        return std::string(reader.io->read(key).CStr());
    };
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "tried again" : "given up");
        const std::string text = retry ? "lv_a = {n = 1}" : "lv_a = {n = 2}";
        KS50::SetStorageFault("full:1");
        manager.write_blob("game_a_lv", text.data(), int(text.size()));
        EXPECT_TRUE(manager.save_failed());
        EXPECT_EQ(manager.step(), pers_manager::kSaveFailed);
        EXPECT_STREQ(manager.io->read("game_a_lv").CStr(), text.c_str()) << "not held";
        KS50::SetStorageFault("full:1000000000");
        if (retry) {
            manager.retry_save();
        } else {
            manager.abandon_save(true);
            EXPECT_EQ(manager.io->read("game_a_lv").CStr(), text);
            ASSERT_TRUE(manager.save_now(false));
        }
        EXPECT_EQ(manager.step(), pers_manager::kIdle);
        EXPECT_EQ(stored_text("game_a_lv"), text);
    }
}

// A level change on a full disk: the level's table is refused as the level is left, and the
// level change's save is asked for in the same frame. The save takes the held table along, so
// the owner hears of one failure (one notice), whose answer lets the level change go on; with
// room again the next save stores the table.
TEST_F(PersFailureTest, ALevelChangeOnAFullDiskFailsOnceAndItsSaveCarriesTheRefusedTable) {
    ASSERT_TRUE(manager.save_now(false));
    log.clear();
    const std::string text = "lv_a = {n = 3}";
    KS50::SetStorageFault("full:1");
    manager.write_blob("game_a_lv", text.data(), int(text.size()));
    manager.start_save(&closed, false);
    int failures = 0;
    for (int frame = 0; frame < 100; ++frame) {
        if (manager.step() == pers_manager::kSaveFailed) {
            ++failures;
            manager.abandon_save(true);
        }
    }
    KS50::SetStorageFault("full:1000000000");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "close task"), 1);
    ASSERT_TRUE(manager.save_now(false));
    pers_manager reader;
    reader.init("game", "lv", world.script.get());
    reader.refresh_saved_data();
    EXPECT_STREQ(reader.io->read("game_a_lv").CStr(), text.c_str());
}

// A level change on a disk that stays full, as the board makes it: its save is refused and
// told; the answer lets the level change go on, whose load writes the table of the level left,
// refused again. Whatever the answer, the level change asks once: Play on lets the table wait
// for the next save (which stores it once there is room), and Try again with room stores it
// all.
TEST_F(PersFailureTest, ALevelChangeOnADiskThatStaysFullAsksOnceWhateverTheAnswer) {
    // The level entered: its load first writes the table of the level left.
    struct level_left_table : pers_mod {
        int load() override {
            manager->write_blob("game_a_lv", text.data(), int(text.size()));
            return 0;
        }
        std::string text = "lv_a = {n = 4}";
    };
    struct load_next_level : pers_task {
        explicit load_next_level(pers_manager& manager) : manager(manager) {}
        void run() override { manager.start_load(nullptr, false, false); }
        pers_manager& manager;
    };
    ASSERT_TRUE(manager.save_now(false));
    level_left_table table;
    manager.add_module(&table);
    load_next_level level_change(manager);
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "Try again, with room by then" : "Play on");
        ++number.n;  // the save has something new to store
        KS50::SetStorageFault("full:1");
        manager.start_save(&level_change, false);
        int notices = 0;
        for (int frame = 0; frame < 100; ++frame) {
            if (manager.step() != pers_manager::kSaveFailed) {
                continue;
            }
            ++notices;
            if (retry) {
                KS50::SetStorageFault("full:1000000000");
                manager.retry_save();
            } else {
                manager.abandon_save(true);
            }
        }
        KS50::SetStorageFault("full:1000000000");
        EXPECT_EQ(notices, 1);
        EXPECT_FALSE(manager.busy());
        if (!retry) {
            ASSERT_TRUE(manager.save_now(false));
        }
        pers_manager reader;
        reader.init("game", "lv", world.script.get());
        reader.refresh_saved_data();
        EXPECT_STREQ(reader.io->read("game_a_lv").CStr(), table.text.c_str());
        table.text = "lv_a = {n = 5}";
    }
    manager.remove_module(&table);
}

struct VarsFailureTest : PersFailureTest {
    VarsFailureTest() {
        vars.init(world.script.get());
        world.players->set_vars_hook(&vars);
        vars.select_user();
        refused_saves_clear();
    }
    ~VarsFailureTest() override {
        world.players->set_vars_hook(nullptr);
        vars.shutdown();
        refused_saves_clear();
        game_options::get() = game_options();
    }
    // The variables stored for the current player.
    std::vector<TString> stored_places() {
        game_vars reader;
        reader.init(world.script.get());
        reader.select_user();
        std::vector<TString> places = reader.active_places;
        reader.shutdown();
        vars.init(world.script.get());  // the reader took the place of the store's save
        return places;
    }

    game_vars vars;
};

// The variables and the game are stored by one commit: refused, neither is kept; kept, both.
TEST_F(VarsFailureTest, TheVariablesAreStoredInTheCommitOfEveryGameSave) {
    number.n = 1;
    vars.visit_place("porch");
    ASSERT_TRUE(manager.save_now(false));
    EXPECT_EQ(stored_places(), std::vector<TString>{"porch"});
    number.n = 2;
    vars.visit_place("study");
    manager.start_save(&closed, false);
    KS50::SetStorageFault("full:1");
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kSaveFailed),
              pers_manager::kSaveFailed);
    KS50::SetStorageFault("full:1000000000");
    EXPECT_EQ(stored_number(), 1);
    EXPECT_EQ(stored_places(), std::vector<TString>{"porch"});
    manager.retry_save();
    EXPECT_EQ(step_until(pers_manager::kSaveDone, pers_manager::kSaveFailed),
              pers_manager::kSaveDone);
    EXPECT_EQ(stored_number(), 2);
    EXPECT_EQ(stored_places(), (std::vector<TString>{"porch", "study"}));
}

// A change of player whose save of the leaving player's variables is refused: the refusal
// waits to be told, and trying again stores them into that player, not the current one.
TEST_F(VarsFailureTest, ARefusedSaveOfTheLeavingPlayersVariablesWaitsAndIsTriedAgainForThem) {
    world.players->add_user("Ann");
    vars.visit_place("mill");
    KS50::SetStorageFault("full:1");
    ASSERT_TRUE(world.players->select_user(0));
    KS50::SetStorageFault("full:1000000000");
    ASSERT_TRUE(refused_save_waiting());
    const refused_save refused = refused_save_take();
    EXPECT_FALSE(refused.reason.IsEmpty());
    EXPECT_STREQ(profiles::current_user_name().CStr(), "Bob");
    vars.visit_place("pier");
    refused.retry();
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_EQ(vars.active_places, std::vector<TString>{"pier"}) << "Bob's own values changed";
    ASSERT_TRUE(world.players->select_user(1));
    EXPECT_EQ(vars.active_places, std::vector<TString>{"mill"});
    ASSERT_TRUE(world.players->select_user(0));
    EXPECT_EQ(vars.active_places, std::vector<TString>{"pier"});
}

// Every write of a player's own values refused, and the player deleted before the notice's Try
// again: what was refused waits in that player's own record and goes with it, and nothing of it
// reaches the player current by then, whatever the answers.
TEST_F(VarsFailureTest, ARefusalWhosePlayerWentBeforeItsAnswerReachesNobodyElse) {
    struct refused_write {
        const char* what;
        std::function<void(VarsFailureTest&)> write;
    };
    const refused_write writes[] = {
        {"a value", [](VarsFailureTest&) { profiles::set_user_int("time_played", 99); }},
        {"the options",
         [](VarsFailureTest&) {
             game_options::get().mute = true;
             game_options::get().save();
         }},
        {"the variables at a change of player",
         [](VarsFailureTest& test) {
             test.vars.visit_place("mill");
             test.world.players->select_user(0);
         }},
        {"the progress started over",
         [](VarsFailureTest& test) { test.world.players->reset_progress(); }},
        {"the end of the story",
         [](VarsFailureTest& test) { test.world.players->finish_playthrough(nullptr); }},
    };
    // Bob's own values, which a Try again for Ann must leave alone.
    const auto bobs = [this] {
        std::string values;
        for (const char* key : {"time_played", "mute", "finished", "playthrough_on"}) {
            values += std::string(key) + " " + profiles::get_user_str(key, "-").CStr() + ", ";
        }
        for (const TString& place : stored_places()) {
            values += std::string(place.CStr()) + " ";
        }
        return values;
    };
    profiles::set_user_int("time_played", 7);
    profiles::set_user_int("playthrough_on", 1);
    vars.visit_place("pier");
    vars.save();
    const std::string before = bobs();
    for (const refused_write& write : writes) {
        SCOPED_TRACE(write.what);
        world.lines.clear();
        ASSERT_TRUE(world.players->add_user("Ann"));
        profiles::set_user_int("playthrough_on", 1);
        KS50::SetStorageFault("full:1");
        write.write(*this);
        KS50::SetStorageFault("full:1000000000");
        ASSERT_TRUE(refused_save_waiting()) << "not told";
        ASSERT_TRUE(world.players->delete_user(profiles::user_index("Ann")));
        ASSERT_STREQ(profiles::current_user_name().CStr(), "Bob");
        while (refused_save_waiting()) {
            refused_save_take().retry();
        }
        EXPECT_EQ(bobs(), before);
    }
}

// On a full disk, only a step that changes something is refused and told: choosing the player
// who is current (as the players' window does as it opens, and its list), with variables and
// values as stored, writes nothing; a value written as it reads writes nothing either. Choosing
// another player is one notice; choosing again the one chosen then, nothing new.
TEST_F(VarsFailureTest, AStepThatChangesNothingOnAFullDiskIsNeverRefused) {
    world.players->add_user("Ann");
    vars.visit_place("mill");
    ASSERT_TRUE(world.players->select_user(0));
    ASSERT_TRUE(world.players->select_user(1));
    refused_saves_clear();
    KS50::SetStorageFault("full:1");
    for (int step = 0; step < 2; ++step) {
        ASSERT_TRUE(world.players->select_user(1));
    }
    profiles::set_user_int("tutorial_on", profiles::get_user_int("tutorial_on", 1));
    EXPECT_FALSE(refused_save_waiting()) << "a step that changed nothing was refused";
    ASSERT_TRUE(world.players->select_user(0));
    EXPECT_TRUE(refused_save_waiting());
    refused_saves_clear();
    ASSERT_TRUE(world.players->select_user(0));
    EXPECT_FALSE(refused_save_waiting()) << "the same choice was told twice";
    KS50::SetStorageFault("full:1000000000");
    EXPECT_EQ(profiles::current_user_name(), "Bob");
}

TEST_F(VarsFailureTest, RefusedOptionsAreReportedAndStoredWhenTriedAgain) {
    game_options& options = game_options::get();
    options.mute = true;
    KS50::SetStorageFault("full:1");
    EXPECT_FALSE(options.save());
    KS50::SetStorageFault("full:1000000000");
    EXPECT_EQ(profiles::get_user_int("mute", 0), 1) << "the player's options were dropped";
    EXPECT_TRUE(profiles::unstored());
    ASSERT_TRUE(refused_save_waiting());
    refused_save_take().retry();
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_FALSE(profiles::unstored());
    EXPECT_EQ(profiles::get_user_int("mute", 0), 1);
}

}  // namespace
