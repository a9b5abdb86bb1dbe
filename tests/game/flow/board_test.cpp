// The board set up over a real window manager and window script: its per-frame steps, the
// flow states it runs, its scenes and managers, and its services to scripts and objects.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/debug/log.h"
#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/string_table.h"
#include "core/window/modal_window.h"
#include "core/window/window.h"
#include "game/flow/board_links.h"
#include "game/flow/cursor_manager.h"
#include "game/flow/game_board.h"
#include "game/flow/inventory_manager.h"
#include "game/flow/profiles.h"
#include "game/flow/scene.h"
#include "game/flow/somnar_states.h"
#include "game/model/debug_mode.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/game_manager.h"
#include "game/model/var_bind_callback_table.h"
#include "game/objects/msg_registry.h"
#include "game/objects/object.h"
#include "tests/core/script/log_capture.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/game/flow/board_stage.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// The window layer as the board sees it: a game window holding "game_pause", a record of its
// pausing, and of the debug menus added.
class test_links : public board_window_links {
public:
    // The button is handed to the window with `AdoptChild` and is not deleted here. The plain
    // pointer kept in `pause_button` is for reading its flags, and holds for as long as `window`
    // keeps the child.
    test_links() {
        auto* pause = new KS50::TWindow;
        pause->SetName("game_pause");
        window.AdoptChild(pause, false);
        pause_button = pause;
    }
    KS50::TWindow* game_window_find() override { return &window; }
    // "pause" is recorded when the target is this window and `paused` is true. Any other pair of
    // arguments is recorded as "resume", so pausing a wrong window shows up as a mismatch in the
    // list.
    void game_window_pause(KS50::TWindow* target, bool paused) override {
        pauses.push_back(target == &window && paused ? "pause" : "resume");
    }
    bool menu_bar_exists() override { return true; }
    // Title and callback are pushed together, so the same index in `titles` and `callbacks`
    // belongs to one menu. The record takes over the callback, which lets a test call it directly.
    void menu_add(const TString& title, std::unique_ptr<menu_callback> callback) override {
        titles.emplace_back(title.CStr());
        callbacks.push_back(std::move(callback));
    }
    // The title is noted and nothing is erased: the callback stays in `callbacks`, so a reference
    // a test took to it still holds after the board is gone.
    void menu_remove(const TString& title) override { removed.emplace_back(title.CStr()); }
    // The caller becomes the owner of the tooltip. The pointer kept in `tooltip` is a plain view
    // of it, must not be used once the owner has dropped it, and would be replaced by a second
    // call.
    std::unique_ptr<board_tooltip> tooltip_make(ent_container&, KS50::TScript&) override {
        auto made = std::make_unique<hide_counting_tooltip>();
        tooltip = made.get();
        return made;
    }

    // The board's tooltip: counts the times it was hidden.
    struct hide_counting_tooltip : board_tooltip {
        void hide() override { ++hidden; }
        int hidden = 0;
    };
    hide_counting_tooltip* tooltip = nullptr;

    KS50::TWindow window;
    KS50::TWindow* pause_button = nullptr;
    std::vector<std::string> pauses;
    std::vector<std::string> titles;
    std::vector<std::string> removed;
    std::vector<std::unique_ptr<menu_callback>> callbacks;
};

// A manager that records its calls in a shared journal.
class journal_manager : public game_manager {
public:
    // Neither argument is copied: the journal is held by reference and the name as a bare pointer,
    // so both must outlive the manager. The tests pass a local vector declared earlier and a
    // string literal.
    journal_manager(std::vector<std::string>& journal, const char* name)
        : journal_(journal), name_(name) {}
    void update() override { journal_.push_back(std::string("update ") + name_); }
    void draw() override { journal_.push_back(std::string("draw ") + name_); }
    void scene_changed(const TString& scene) override {
        journal_.push_back(std::string(name_) + " sees " + scene.CStr());
    }

private:
    std::vector<std::string>& journal_;
    const char* name_;
};

// A module whose load takes `frames` frames.
class slow_module : public pers_mod {
public:
    explicit slow_module(int frames) : left(frames) {}
    // The test comes before the decrement: with `left` at 2 the calls answer 1, 1, 0. Further
    // calls take `left` below zero and still answer 0, so a finished module stays finished.
    int load() override { return left-- > 0 ? 1 : 0; }
    int left;
};

// Made in this order and torn down in reverse: the board (and its Lua handles) goes before the
// window script.
struct BoardWorld : ::testing::Test, board_test::board_stage {
    // The links are installed before any board exists, since `Build` runs later in the test body.
    // The cursor manager is shared by the whole program, so its pointer is put back to the system
    // one for each test.
    BoardWorld() {
        board_window_links::set(&links);
        cursor_manager::get().set_cursor(cursor_manager::kSystemPointer);
    }
    // The board goes first, while the links are still installed, because its destructor removes
    // the debug menu through them. The rest clears program-wide state (profiles, debug mode, frame
    // time) that would otherwise leak into the next test.
    ~BoardWorld() override {
        game.reset();
        board_window_links::set(nullptr);
        profiles::clear();
        debug_mode_set(false);
        game_frame_time_set(0);
    }

    // Kept apart from the constructor so that a test can first write assets, switch debug mode on
    // or set a string table, which the board's setup then finds. The layer is given before `setup`
    // runs.
    void Build() {
        game = std::make_unique<game_board>();
        game->ui_layer = &layer;
        game->setup("game", "lv");
    }
    // A loaded scene whose hooks append to the global `said`.
    scene* Scene(const char* name) {
        scene* made = game->create_scene(name);
        const std::string n = name;
        // `said or ''` keeps what earlier scenes have written, while `hooks` is replaced by each
        // call. For "hall" the enter hook appends "enter hall;" and the exit hook "exit hall;",
        // but print appends a bare "print;" whichever scene runs it.
        script->DoLuaString(("said = said or '' "
                             "hooks = {enter = function() said = said .. 'enter " +
                             n + ";' end, exit = function() said = said .. 'exit " + n +
                             ";' end, print = function() said = said .. 'print;' end}")
                                .c_str());
        // The functions are taken out as handles stored in the scene, so an earlier scene keeps
        // its own hooks when the global `hooks` is overwritten for the next one.
        std::unique_ptr<KS50::TLuaTable> hooks = script->GetGlobalTable("hooks");
        made->on_enter = hooks->GetFunction("enter");
        made->on_exit = hooks->GetFunction("exit");
        made->on_print = hooks->GetFunction("print");
        return made;
    }
    std::string Said() { return board_test::take_said(*script); }
    bool Logged(const std::string& line) const { return journal.logged(line); }
    // Frames until the state machine has taken the state "game".
    void ToGame() {
        // The first update enters the menu. A request made before it would compete with that
        // entry, so the game state is asked for afterwards and taken by the second update. A
        // current scene prints meanwhile, hence the `Said()` that tests call next to drop that
        // text.
        game->update();
        game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
        game->update();
    }
    bool PauseEnabled() const { return links.pause_button->HasFlags(KS50::kWindowEnabled); }

    test_links links;
    std::unique_ptr<game_board> game;
};

// Setup registers the states but enters none: the log line is missing after `Build` and present
// after one update.
TEST_F(BoardWorld, TheFirstUpdateEntersMenu) {
    Build();
    EXPECT_TRUE(Logged("board: init"));
    EXPECT_FALSE(Logged("states: Entering menu"));
    EXPECT_EQ(game->states.state_count(), 6);
    game->update();
    EXPECT_TRUE(Logged("states: Entering menu"));
    EXPECT_STREQ(game->states.top_state()->name, "menu");
}

// A state request is left waiting while a load runs, to show that the load holds back the scene,
// the state machine and the pause button together. The frame after the load ends lets all three go
// on.
TEST_F(BoardWorld, WhileALoadRunsOnlyThePersistenceManagerSteps) {
    Build();
    Scene("hall");
    game->goto_scene("hall");
    ToGame();
    Said();
    slow_module module(2);
    game->pers.add_module(&module);
    game->pers.start_load(nullptr, false, false);
    // Asked for after the load has started, so a board that kept stepping its states would enter
    // "end" during the loop below.
    game->states.request_state(state_manager::kTopLevel, board::kStateEnd, false, 0);
    // With `left` at 2 the module answers 1, 1, 0, so the third update reports `kLoadDone`. That
    // frame still counts as part of the load: the button stays disabled and the scene does not
    // print.
    for (int frame = 0; frame < 3; ++frame) {  // two busy frames, then the one the load ends
        game->update();
        EXPECT_NE(game->pers_status, pers_manager::kIdle) << frame;
        EXPECT_FALSE(PauseEnabled()) << frame;
    }
    EXPECT_EQ(game->pers_status, pers_manager::kLoadDone);
    EXPECT_EQ(Said(), "");                                 // no scene step
    EXPECT_STREQ(game->states.top_state()->name, "game");  // the request still waits
    game->update();
    EXPECT_EQ(game->pers_status, pers_manager::kIdle);
    EXPECT_TRUE(PauseEnabled());
    EXPECT_EQ(Said(), "print;");
    EXPECT_STREQ(game->states.top_state()->name, "end");
    // The module is a local and dies before the fixture's board, whose persistence manager unloads
    // the modules it still holds when it goes. Leaving it registered would make that call reach a
    // dead object.
    game->pers.remove_module(&module);
}

// Entering the current scene again is not skipped as a repeat. Without `on_enter` the hook stays
// silent, yet the managers are told a second time, so the journal holds the same line twice.
TEST_F(BoardWorld, GoingToTheCurrentSceneWithoutOnEnterRunsTheRestAgain) {
    Build();
    std::vector<std::string> journal;
    journal_manager manager(journal, "m");
    manager.attach(game.get());
    Scene("hall");
    game->goto_scene("hall", true);
    EXPECT_EQ(Said(), "enter hall;");
    game->goto_scene("hall", false);
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(journal, (std::vector<std::string>{"m sees hall", "m sees hall"}));
    EXPECT_TRUE(Logged("board: Going to scene hall (executing on_enter)"));
    EXPECT_TRUE(Logged("board: Going to scene hall"));

    // An unknown name is refused before anything changes: the current scene stays "hall" and the
    // journal stays at two entries, so no manager heard of the attempt.
    game->goto_scene("nowhere", true);
    EXPECT_TRUE(Logged("board: Cannot go to scene nowhere: it is not loaded"));
    EXPECT_STREQ(game->current_scene_name().CStr(), "hall");
    EXPECT_EQ(game->current_scene_get(), game->find_scene("hall"));
    EXPECT_EQ(journal.size(), 2u);
    // The manager is a local that dies before the board, so it has to be taken off the board's
    // list here.
    game->remove_manager(&manager);
}

// The active flag does not gate `update` or `draw`: the second manager is switched off and still
// runs in its place. What does hold managers back is the lack of a current scene.
TEST_F(BoardWorld, ManagersRunInAttachOrderWhateverTheirActiveFlag) {
    Build();
    std::vector<std::string> journal;
    journal_manager first(journal, "first");
    journal_manager second(journal, "second");
    journal_manager never(journal, "never");  // made, not attached
    first.attach(game.get());
    second.attach(game.get());
    second.set_active(false);
    game->update();
    EXPECT_TRUE(journal.empty());  // no current scene: managers wait
    Scene("hall");
    game->goto_scene("hall");
    // Entering the scene has already told the managers about it, and those lines would mix with
    // the update and draw entries compared below.
    journal.clear();
    game->update();
    game->draw();
    EXPECT_EQ(journal, (std::vector<std::string>{"update first", "update second", "draw first",
                                                 "draw second"}));
    game->remove_manager(&first);
    game->remove_manager(&second);
}

// One scene change is followed from the script's `move` to the game state's return. It checks the
// order of states, the click gate in between, and which frames run the exit and enter hooks.
TEST_F(BoardWorld, ASceneChangeKeepsClicksBlockedFromEndToStart) {
    Build();
    Scene("hall");
    Scene("cave");
    game->goto_scene("hall");
    ToGame();
    Said();
    // At 0.1 s a frame, the 30 frames below give the curtain 3 s of game time to close and open
    // again.
    game_frame_time_set(0.1f);
    script->DoLuaString("move('cave')");
    EXPECT_TRUE(game->flags.scene_change_pending);
    std::vector<std::string> seen;
    // Three states are expected, so the limit of four is not reached in a good run. A state too
    // many would be recorded and fail the comparison, instead of being cut off.
    for (int frame = 0; frame < 30 && seen.size() < 4; ++frame) {
        game->update();
        game->pre_draw();
        const std::string top = game->states.top_state()->name;
        // Frames that stay in the same state are folded into one entry, so the list shows the
        // order of states and not how long each lasted.
        if (seen.empty() || seen.back() != top) {
            seen.push_back(top);
        }
        if (top != "game") {
            EXPECT_GT(game->click_gate().blocks(), 0) << top << " frame " << frame;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"end", "start", "game"}));
    // on_exit when the curtain is fully in, on_enter one frame later.
    const std::string said = Said();
    const size_t exit_at = said.find("exit hall;");
    ASSERT_NE(exit_at, std::string::npos) << said;
    // "exit hall;" has 10 characters and "print;" has 6, so "enter cave;" must start exactly 16
    // after the exit. That allows one print between the hooks, which is the single frame they are
    // apart.
    EXPECT_EQ(said.find("enter cave;"), exit_at + std::string("exit hall;print;").size()) << said;
    EXPECT_EQ(game->click_gate().blocks(), 0);
    EXPECT_STREQ(game->current_scene_name().CStr(), "cave");
    EXPECT_FALSE(game->flags.scene_change_pending);
    EXPECT_FALSE(game->transition_curtain.is_visible());
}

TEST_F(BoardWorld, GetItemAndSfxLoadGoThroughTheBoard) {
    Build();
    scene* hall = Scene("hall");
    // `get_item` looks the object up by name, so the item is placed under "key" in the scene that
    // becomes current. "none", which no object bears, gives a false answer further down.
    auto key = std::make_unique<obj_item>();
    key->name = "key";
    hall->add_object(std::move(key));
    game->goto_scene("hall");
    // The count is read in the same script call as the pick: an item counts as held at once, while
    // it is still flying to its slot.
    script->DoLuaString("got = get_item('key', 5, 6) and 1 or 0 n = get_inv_n()");
    game->inventory->finish_flights();  // the item lands in its slot
    script->DoLuaString("first = get_inv_item(1) missing = get_item('none', 0, 0) and 1 or 0");
    EXPECT_EQ(script->GetGlobalNumber("got"), 1);
    EXPECT_EQ(script->GetGlobalNumber("n"), 1);
    EXPECT_STREQ(script->GetGlobalString("first").CStr(), "key");
    EXPECT_EQ(script->GetGlobalNumber("missing"), 0);

    script->DoLuaString("a = sfx_load('sounds/a.ogg', true) b = sfx_load('sounds/b.ogg', false)");
    EXPECT_EQ(script->GetGlobalNumber("a"), 1);
    // Handles count up from 1 for both kinds of sound, so the one-shot gets 2 although it is not
    // kept in the scene's sound module.
    EXPECT_EQ(script->GetGlobalNumber("b"), 2);
    EXPECT_EQ(game->sounds_module.size(), 1u);  // only the looping one belongs to the scene
}

// With one slot, the first item fits and a different second one is refused with a message. Picking
// the first again succeeds, because a held item needs no new slot, and the count stays at 1.
TEST_F(BoardWorld, AFullInventoryRefusesWithTheRequester) {
    Build();
    game->inventory->max_slots = 1;
    obj_item first, second;
    EXPECT_TRUE(game->pick_item(&first, 0, 0));
    EXPECT_FALSE(game->pick_item(&second, 0, 0));
    // No string table is set in this test, so the requester shows the bare labels.
    EXPECT_STREQ(game->requester.body.CStr(), "inventory_full");
    EXPECT_STREQ(game->requester.title.CStr(), "inventory_full_tit");
    EXPECT_TRUE(game->pick_item(&first, 0, 0));  // held already: it flies to its slot again
    EXPECT_EQ(game->inventory->item_count(), 1);
}

// The count goes 1, 2, 1, 0. The window is paused on the step from 0 to 1 and resumed on the step
// from 1 to 0, so the inner pair leaves no entry in `links.pauses`.
TEST_F(BoardWorld, PausesNestAndOnlyTheOutermostPairActs) {
    Build();
    game->pause(true);
    game->pause(true);
    EXPECT_FALSE(PauseEnabled());
    game->resume();
    EXPECT_EQ(game->pause_count, 1);
    EXPECT_EQ(links.pauses, std::vector<std::string>{"pause"});
    game->resume();
    EXPECT_EQ(links.pauses, (std::vector<std::string>{"pause", "resume"}));
    EXPECT_TRUE(PauseEnabled());
    game->resume();  // unbalanced: ignored
    EXPECT_EQ(game->pause_count, 0);
    // A pause counts whichever argument it is given. Starting from 0 also proves that the
    // unbalanced resume did not push the count below zero.
    game->pause(false);
    EXPECT_EQ(game->pause_count, 1);
}

// The board pauses through the button all game long: a script may not destroy it apart from
// the game window (DestroyWindow refuses a part its control holds).
TEST_F(BoardWorld, ThePauseButtonGoesOnlyWithTheGameWindow) {
    Build();
    EXPECT_EQ(links.pause_button->OuterPartOwner(), &links.window);
}

TEST_F(BoardWorld, ResumeAndABreakBringBackTheRememberedPointer) {
    Build();
    cursor_manager& cursor = cursor_manager::get();
    // The image has to be registered first, because `set_cursor` refuses an id that has none.
    cursor.image_set(3, std::make_unique<pointer_image>());
    cursor.set_cursor(3);
    cursor.update();
    // A pause screen hides the game's pointer; resuming brings it back.
    cursor.restore_cursor(true);
    game->pause(true);
    game->resume();
    EXPECT_EQ(cursor.current(), 3);
    // A break shows the remembered pointer, not the bare system one.
    game->states.request_state(state_manager::kTopLevel, board::kStateBreak, false, 0);
    // Takes the request straight away, without running a whole board frame.
    game->states.process_requests();
    EXPECT_EQ(cursor.current(), 3);
    // The cursor manager outlives the test, so its images are dropped and the system pointer is
    // put back for whatever runs next.
    cursor.unload();
    cursor.set_cursor(cursor_manager::kSystemPointer);
}

// Resuming normally fades the curtain out, but a requested scene change still needs it closed. No
// update is run here, so the difference between the two halves comes from which state was last
// requested.
TEST_F(BoardWorld, ResumeDuringASceneChangeLeavesTheCurtainUp) {
    Build();
    Scene("cave");
    game->transition_curtain.show(512, 384);
    game->pause(true);
    game->request_scene_change("cave", false, false, false);
    game->resume();
    EXPECT_FALSE(game->transition_curtain.fading_out);
    // This request takes the place of the scene change, and the same pause and resume now let the
    // curtain go.
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    game->pause(true);
    game->resume();
    EXPECT_TRUE(game->transition_curtain.fading_out);
}

TEST_F(BoardWorld, ARequesterShowsItsTextsAsWritten) {
    // The window script copies the dialog table into globals, which is how the test sees the texts
    // that reached the window. It is written before the requester opens, since the window loads it
    // then.
    assets.Write("windows/game/game_req.lua",
                 "shown_body = gDialogTable.body shown_title = gDialogTable.title\n");
    Build();
    // No script made the table first: the board makes it, so the texts still reach the window.
    script->DoLuaString("requester('say \"hi\"\\n]] end', 'a \"t\"', 0, 0)");
    EXPECT_STREQ(script->GetGlobalString("shown_body").CStr(), "say \"hi\"\n]] end");
    EXPECT_STREQ(script->GetGlobalString("shown_title").CStr(), "a \"t\"");
    EXPECT_EQ(game->requester.shown, 1);

    // A tutorial requester only while the player has tutorials on.
    script->DoLuaString("requester('b', 't', 10, 20)");
    // The call with a position counts as a tutorial and is dropped while "tutorial_on" is unset,
    // so the count stays at 1. The same call after the profile value is set brings it to 2.
    EXPECT_EQ(game->requester.shown, 1);
    profiles::set_user_int("tutorial_on", 1);
    script->DoLuaString("requester('b', 't', 10, 20)");
    EXPECT_EQ(game->requester.shown, 2);
    EXPECT_STREQ(game->requester.window.CStr(), board::kTutorialRequesterWindow);
}

TEST_F(BoardWorld, RejectTextsComeFromEveryIndexBelowTheCount) {
    Build();
    EXPECT_EQ(game->generic_reject_count, 0);  // no string table
    // A count of zero must not be used as a range to draw from: the answer falls back to index 0
    // and, with no table, to the label itself.
    EXPECT_STREQ(game->random_reject_text().CStr(), "generic_reject00");
    game->generic_reject_count = 3;
    std::vector<int> seen(3, 0);
    // If the three indexes are equally likely, 300 draws miss one of them with a chance of about 5
    // in 10 to the 53rd, so the check that each was seen does not fail by bad luck.
    for (int i = 0; i < 300; ++i) {
        const std::string text = game->random_reject_text().CStr();
        ASSERT_EQ(text.substr(0, 14), "generic_reject");
        // "generic_reject" is 14 characters long, so the digits start at offset 14:
        // "generic_reject02" gives 2.
        const int index = std::atoi(text.c_str() + 14);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        ++seen[static_cast<size_t>(index)];
    }
    for (int count : seen) {
        EXPECT_GT(count, 0);
    }
}

TEST_F(BoardWorld, CountingTheRejectTextsLogsNoMissingLabel) {
    // Labels 00 to 02 exist and 03 does not. The count has to stop at 3 by asking for 03 in a way
    // that does not log it as missing.
    const char* xml =
        "<Workbook><Worksheet><Table>"
        "<Row><Cell><Data>generic_reject00</Data></Cell><Cell><Data>No.</Data></Cell></Row>"
        "<Row><Cell><Data>generic_reject01</Data></Cell><Cell><Data>Nope.</Data></Cell></Row>"
        "<Row><Cell><Data>generic_reject02</Data></Cell><Cell><Data>Never.</Data></Cell></Row>"
        "</Table></Worksheet></Workbook>";
    KS50::TStringTable strings;
    ASSERT_TRUE(strings.ParseMemory(xml, std::char_traits<char>::length(xml), "strings.xml"));
    game_string_table_set(&strings);
    // A writable array and not a pointer to a literal, since `mkdtemp` replaces the X characters
    // in place.
    char folder[] = "/tmp/ks50_reject_log_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    KS50::SetLogFolder(folder);
    Build();
    KS50::SetLogFolder(nullptr);
    // `strings` is a local, so the global pointer to it is cleared before the test ends.
    game_string_table_set(nullptr);
    std::ifstream in(std::filesystem::path(folder) / "logfile.txt");
    // The whole log is copied into a string before its folder is deleted, so the checks below no
    // longer depend on the file.
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    EXPECT_EQ(game->generic_reject_count, 3);
    EXPECT_EQ(log.find("generic_reject03"), std::string::npos) << log;
}

// The table covers the outcomes of one property: absent gives the fallback, an empty text or
// "none" gives no sound even where a fallback exists, and a path makes a new sound.
TEST_F(BoardWorld, SoundPropertiesNameTheDefaultNoneOrTheirOwnSound) {
    Build();
    scene* hall = Scene("hall");
    game->goto_scene("hall");
    object_sound fallback;
    struct Case {
        const char* table;
        bool fallback_given;
        const char* answer;  // "default", "none" or "own"
    } cases[] = {
        {"{}", true, "default"},
        {"{click = ''}", false, "none"},
        {"{click = 'none'}", true, "none"},
        {"{click = 'sounds/door.ogg'}", true, "own"},
    };
    for (const Case& c : cases) {
        script->DoLuaString((std::string("props = ") + c.table).c_str());
        std::unique_ptr<KS50::TLuaTable> props = script->GetGlobalTable("props");
        var_bind_callback_table binder;
        // The binder holds a plain pointer into `props`, so the table must stay alive until the
        // property has been bound.
        binder.current = props.get();
        TString value;
        std::unique_ptr<object_sound> owned;
        object_sound* answer = game->bind_sound_property(
            value, binder, "click", c.fallback_given ? &fallback : nullptr, true, owned);
        const std::string expected = c.answer;
        if (expected == "default") {
            EXPECT_EQ(answer, &fallback) << c.table;
        } else if (expected == "none") {
            EXPECT_EQ(answer, nullptr) << c.table;
        } else {
            ASSERT_NE(answer, nullptr) << c.table;
            // A new sound is owned by `owned`, while the returned pointer and the sound module's
            // entry both refer to that same object.
            EXPECT_EQ(answer, owned.get()) << c.table;
            EXPECT_EQ(game->sounds_module.sounds.back().second, answer) << c.table;
            // `owned` dies at the end of this pass and would leave the module with a pointer to a
            // dead sound, so the entry is removed first.
            game->sounds_module.sounds.clear();
        }
    }
    (void)hall;
}

TEST_F(BoardWorld, SaveAndQuitQuitsWithZeroAfterItsSave) {
    Build();
    game->save_and_quit();
    // The quit hangs on the save's task, and the save ends in a later step, so no code may have
    // been reported yet.
    EXPECT_TRUE(platform.quitCodes.empty());
    game->update();  // the save ends in the next frame; its task quits
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});
}

TEST_F(BoardWorld, ObjectCallbacksRunWithTheObjectCurrentUnlessNoneIsGiven) {
    Build();
    object door;
    door.name = "door";
    script->DoLuaString("f = function() who = whoami() end");
    std::unique_ptr<KS50::TLuaFunction> f = script->GetGlobalFunction("f");
    game->run_object_callback(&door, f.get());
    EXPECT_STREQ(script->GetGlobalString("who").CStr(), "door");
    // The current object is cleared so that the next call would show: had the null function still
    // made the door current, the check below would find it instead of null.
    game->set_current_object(nullptr);
    game->run_object_callback(&door, nullptr);  // no function: the current object stays
    EXPECT_EQ(game->commands.current_object(), nullptr);
}

// A scene's function that raises, as one run every frame would: each call is told, and the
// script's stack stays as it was (each failure used to leave its error behind, until Lua's
// checks stopped the program or, without them, the stack grew for as long as the scene ran).
TEST_F(BoardWorld, AnObjectCallbackThatRaisesEveryFrameLeavesTheScriptsStackAsItWas) {
    KS50::test::TLogCapture log;
    Build();
    object lamp;
    lamp.name = "lamp";
    script->DoLuaString("broken = function() error('the wick is gone') end");
    std::unique_ptr<KS50::TLuaFunction> broken = script->GetGlobalFunction("broken");
    lua_State* state = script->GetState();
    // Measured after the function handle has been fetched, so the difference at the end comes from
    // the calls alone. One value left behind per failure would put the top 100 higher.
    const int top = lua_gettop(state);
    for (int frame = 0; frame < 100; ++frame) {
        game->run_object_callback(&lamp, broken.get());
    }
    EXPECT_EQ(lua_gettop(state), top);
    EXPECT_NE(log.Text().find("the wick is gone"), std::string::npos);
}

TEST_F(BoardWorld, DebugModeAddsTheMessagesMenuAndTheDestructorRemovesIt) {
    // Has to come before `Build`, since the menu is added while the board is set up.
    debug_mode_set(true);
    Build();
    ASSERT_EQ(links.titles, std::vector<std::string>{"Messages"});
    menu_callback& messages = *links.callbacks[0];
    EXPECT_STREQ(messages.item_text(0).CStr(), "pos_set");
    // The generic messages and the board's own.
    const int count = game->messages()->count();
    EXPECT_GT(count, msg_registry::kCount);
    EXPECT_TRUE(messages.item_text(count - 1).IsNotEmpty());
    EXPECT_TRUE(messages.item_text(count).IsEmpty());
    EXPECT_TRUE(messages.item_text(-1).IsEmpty());
    // Drops the lines logged during setup, so that `lines[0]` is the first one the selection
    // writes.
    lines.clear();
    messages.select(3);  // alpha_set
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("messages: !alpha_set", 0), 0u) << lines[0];
    EXPECT_TRUE(game->messages()->realm_check);
    // Destroyed inside the test so that the removal can be read from `links`. The fixture's own
    // reset then finds an empty pointer and does nothing.
    game.reset();
    EXPECT_EQ(links.removed, std::vector<std::string>{"Messages"});
}

TEST_F(BoardWorld, StartingASessionLoadsAndEntersTheLevelsFirstScene) {
    // The groups file ties a level to its scenes in order, and the first one listed is the one
    // entered. "motel_hall" has no script file here, and the session still counts two scenes.
    assets.Write("scenes/groups.lua", "levels = { motel = { 'motel_room', 'motel_hall' } }\n");
    assets.Write("scenes/motel_room/scene.lua",
                 "level = { on_enter_fnc = function() said = 'enter motel_room;' end }\n");
    Build();
    EXPECT_TRUE(game->start_session("motel", false, false, false));
    EXPECT_EQ(game->session_scenes().size(), 2u);
    // The scenes load over a few frames; then the load's task enters the first.
    for (int frame = 0; frame < 10 && game->pers_status != pers_manager::kLoadDone; ++frame) {
        game->update();
    }
    EXPECT_STREQ(game->current_scene_name().CStr(), "motel_room");
    EXPECT_EQ(Said(), "enter motel_room;");
    // A scene listed in a level answers that level's name. One that is in no level answers its
    // own.
    EXPECT_STREQ(game->level_of("motel_hall").CStr(), "motel");
    EXPECT_STREQ(game->level_of("elsewhere").CStr(), "elsewhere");

    // A text that is no level in the groups file is split at blanks into scene names. The double
    // blank yields no empty name, so three scenes come out.
    game->start_session("a b  c", false, false, true);
    EXPECT_EQ(game->session_scenes(), (std::vector<TString>{"a", "b", "c"}));
    lines.clear();
    // Blanks alone give an empty list. The load still runs to its end, logs that there is nothing
    // to enter and leaves the current scene as it was.
    game->start_session("   ", false, true, false);
    game->update();
    EXPECT_TRUE(Logged("board: No first scene to enter"));
    EXPECT_STREQ(game->current_scene_name().CStr(), "motel_room");
}

TEST_F(BoardWorld, TheDraggingStatePutsTheItemBack) {
    Build();
    obj_item item;
    // The drag pointer is a configured image; an id without one is refused.
    cursor_manager::get().image_set(dragging_state::kDragPointer,
                                    std::make_unique<pointer_image>());
    // The cast relies on the slot `kStateDragging` holding a `dragging_state`. The board's state
    // machine keeps the object, so the pointer is not to be deleted.
    auto* dragging = static_cast<dragging_state*>(game->states.state_at(board::kStateDragging));
    game->states.request_state(state_manager::kTopLevel, board::kStateDragging, false, 0);
    game->update();
    EXPECT_EQ(cursor_manager::get().current(), dragging_state::kDragPointer);
    dragging->put_back();
    game->update();
    EXPECT_STREQ(game->states.top_state()->name, "game");
    EXPECT_EQ(cursor_manager::get().current(), cursor_manager::kSystemPointer);
    cursor_manager::get().unload();
}

// A tip shown in the scene left goes as the curtain starts to close: it would stay over the
// curtain into the next scene, since only the game state updates it.
TEST_F(BoardWorld, ASceneChangeHidesTheTooltipAsTheCurtainCloses) {
    Build();
    Scene("hall");
    Scene("cave");
    game->goto_scene("hall");
    ToGame();
    ASSERT_NE(links.tooltip, nullptr);
    // The tooltip may have been hidden already on the way to the game state, so the check compares
    // against this count and not against zero.
    const int before = links.tooltip->hidden;
    game_frame_time_set(0.1f);
    script->DoLuaString("move('cave')");
    for (int frame = 0; frame < 30 && std::string(game->states.top_state()->name) != "end";
         ++frame) {
        game->update();
        game->pre_draw();
    }
    // The loop also ends after 30 frames, so this makes sure it stopped because the closing state
    // was reached.
    ASSERT_STREQ(game->states.top_state()->name, "end");
    EXPECT_GT(links.tooltip->hidden, before);
}

// A scene's first frame drawn is marked through the platform (a played script stamps it for the
// program benchmark) once per visit: under the curtain of its change, not at each frame after.
TEST_F(BoardWorld, EachSceneShownMarksItsFirstFrameDrawnOnce) {
    Build();
    Scene("hall");
    Scene("cave");
    game->goto_scene("hall");
    ToGame();
    // `ToGame` runs updates without drawing, so the first `pre_draw` makes the mark and the second
    // shows that it is not repeated.
    game->pre_draw();
    game->pre_draw();
    EXPECT_EQ(platform.frameMarks, std::vector<TString>{"drawn_hall"});
    game_frame_time_set(0.1f);
    script->DoLuaString("move('cave')");
    // Both conditions are needed: the scene's name changes under the curtain, some frames before
    // the game state is back.
    const auto arrived = [this] {
        return game->current_scene_name() == "cave" &&
               game->states.top_state() == game->states.state_at(board::kStateGame);
    };
    for (int frame = 0; frame < 30 && !arrived(); ++frame) {
        game->update();
        game->pre_draw();
    }
    game->pre_draw();
    EXPECT_EQ(platform.frameMarks, (std::vector<TString>{"drawn_hall", "drawn_cave"}));
}

TEST_F(BoardWorld, AJumpSavesDropsTheLevelsScenesAndLoadsTheNextLevel) {
    // A jump goes by level name, so the target level and its two scene scripts are written before
    // the board is built.
    assets.Write("scenes/groups.lua", "levels = { caves = { 'cave', 'pit' } }\n");
    for (const char* name : {"cave", "pit"}) {
        assets.Write(std::string("scenes/") + name + "/scene.lua", "level = {}\n");
    }
    Build();
    Scene("hall");
    game->goto_scene("hall");
    ToGame();
    game_frame_time_set(0.1f);
    script->DoLuaString("jump('caves')");
    // Stops in the frame that enters the new scene, before the curtain has opened, which is why
    // the last requested state is still the start state further down.
    for (int frame = 0; frame < 30 && !Logged("board: Going to scene cave (executing on_enter)");
         ++frame) {
        game->update();
        game->pre_draw();
    }
    // The new level's scenes load (no objects: their scripts declare none) and the first is
    // entered.
    EXPECT_TRUE(Logged("board: Deleting scene hall."));
    EXPECT_TRUE(Logged("board: Going to scene cave (executing on_enter)"));
    EXPECT_EQ(game->find_scene("hall"), nullptr);
    EXPECT_EQ(game->current_scene_get(), game->find_scene("cave"));
    EXPECT_EQ(game->session_scenes(), (std::vector<TString>{"cave", "pit"}));
    EXPECT_EQ(game->states.last_requested_get(), board::kStateStart);
}

TEST_F(BoardWorld, TheBreakStateFindsItsObjectByTheNameItWasHanded) {
    Build();
    scene* hall = Scene("hall");
    auto page = std::make_unique<object>();
    page->name = "page";
    entity* added = hall->add_object(std::move(page));
    game->goto_scene("hall");
    game->update();
    // The state is handed a name and not a pointer. It looks the object up when it is entered, so
    // "page" has to be in the current scene by then.
    game->states.request_state(state_manager::kTopLevel, board::kStateBreak, false, 0, "page");
    game->update();
    auto* breaking = static_cast<break_state*>(game->states.state_at(board::kStateBreak));
    EXPECT_TRUE(game->flags.in_break);
    EXPECT_EQ(breaking->breaking.get(), added);
    game->states.request_state(state_manager::kTopLevel, board::kStateGame, false, 0);
    game->update();
    EXPECT_FALSE(game->flags.in_break);
}

TEST_F(BoardWorld, ADeletedSceneLeavesNoLinkInTheEntityLayer) {
    Build();
    scene* hall = Scene("hall");
    auto named = [](const char* name) {
        auto made = std::make_unique<object>();
        made->name = name;
        return made;
    };
    object* door = hall->add_object(named("door"));
    object* keep = Scene("garden")->add_object(named("gate"));
    drag_controller& drag = layer.drag_get();
    drag.target_add(door);
    drag.target_add(keep);
    const size_t before = drag.targets().size();
    game->delete_scene("hall");
    // `door` is a dangling pointer from here on. The count compares addresses and does not follow
    // them, so it may still be used to show that the link is gone.
    EXPECT_EQ(drag.targets().size(), before - 1);
    EXPECT_EQ(std::count(drag.targets().begin(), drag.targets().end(), door), 0);
    // The object of the other scene keeps its link: the deletion takes out one entry and does not
    // clear the list.
    EXPECT_EQ(std::count(drag.targets().begin(), drag.targets().end(), keep), 1);
}

TEST_F(BoardWorld, TheTwoDimensionalBoardRegistersTheObjectKindsAndItsSpriteMessages) {
    Build();
    std::unique_ptr<ent_2d> made = create_entity_by_kind(game->object_kinds, "sprite");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kKindObjSprite);
    ASSERT_NE(game->messages(), nullptr);
    // The registry answers with the address of the board's own member, so a match proves that this
    // very message was registered and not another of the same name.
    EXPECT_EQ(game->messages()->find_message("cur_sprite?"), &game->cur_sprite_message);
    EXPECT_EQ(game->messages()->find_message("blend_mode_set"), &game->blend_mode_message);
}

TEST_F(BoardWorld, GameOverSavesThenEndsTheGame) {
    Build();
    auto* modal = new KS50::TModalWindow;
    modal->SetName("game");
    scripted.manager.PushModal(modal);
    // Starts at 1 so that the 0 written at the end of the game is a visible change. The default of
    // -1 in the check keeps a missing value from passing as that 0.
    profiles::set_user_int("game_pers_saved_game", 1);
    script->DoLuaString("game_over()");
    // The persistence manager being switched off is the sign that the task has run. The limit of
    // 20 frames keeps a save that does not end from hanging the test.
    for (int frame = 0; frame < 20 && game->pers.enabled; ++frame) {
        game->update();  // the save runs over frames; its task ends the game
    }
    EXPECT_FALSE(game->pers.enabled);
    EXPECT_EQ(profiles::get_user_int("game_pers_saved_game", -1), 0);
    // The top modal is compared by address alone, so it does not matter whether the closed window
    // still exists.
    EXPECT_NE(scripted.manager.GetTopModal(), modal);
    // A save after the game is over only runs its task.
    game->save_and_quit();
    // The quit code is there without another update: a disabled manager runs the save's task
    // inside `start_save` and does not wait for the next step.
    EXPECT_EQ(platform.quitCodes, std::vector<int>{0});
}

}  // namespace
