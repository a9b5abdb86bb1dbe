// The game's entry and start-up: the order in which start-up runs the first scripts, the
// close request, activation changes, the developer switch and the choice of start script.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/window/button.h"
#include "core/input/event.h"
#include "core/script/script.h"
#include "core/settings/settings.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/screen.h"
#include "core/window/text_control.h"
#include "core/window/window_manager.h"
#include "core/files/file.h"
#include "core/files/file_index.h"
#include "game/flow/game_options.h"
#include "game/flow/profiles.h"
#include "core/text/string_table.h"
#include "game/model/debug_mode.h"
#include "game/model/game_string.h"
#include "game/windows/app_layer.h"
#include "game/windows/game_entry.h"
#include "game/windows/key_state.h"
#include "game/windows/win_base_fx.h"
#include "platform/display_modes.h"
#include "platform/framework_main.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/platform/wiring/run_fixture.h"

namespace {

using KS50::TString;

// A window that records the messages offered to it.
class listening_window : public KS50::TWindow {
public:
    // Keeps kind and name as one string, such as "1000 activate", which is the form the activation
    // test compares. Returning true reports the message as taken.
    bool OnMessage(KS50::TMessage* message) override {
        heard.push_back(std::to_string(message->GetKind()) + " " + message->GetName().CStr());
        return true;
    }
    // In order of arrival; a window that was offered nothing leaves it empty.
    std::vector<std::string> heard;
};

// A window manager with its root screen over a stand-in application object.
struct WindowTree {
    // The root goes in first, because the tests hang windows on it through Root() and push modals
    // above it.
    WindowTree() { manager.SetRootWindow(new KS50::TScreen); }
    // Runs in the destructor's body, while both members still exist. After game_on_exit() has
    // already emptied the manager this is a further teardown, which has to do no harm.
    ~WindowTree() { manager.Shutdown(); }

    // A modal window of that name on top, holding a window of the other name.
    void PushModal(const char* modal_name, const char* window_name) {
        auto* modal = new KS50::TModalWindow;
        // The modal carries its own name besides that of the window inside it, so a test can tell
        // by GetTopModal() which dialog is left on top.
        modal->SetName(modal_name);
        manager.PushModal(modal);
        Add(modal, window_name);
    }
    // W is a plain window unless a test needs one that records or toggles. The new window is
    // handed to the parent and nothing here deletes it, so the returned pointer is for use only
    // while the tree stands.
    template <typename W = KS50::TWindow>
    W* Add(KS50::TWindow* parent, const char* name) {
        auto* window = new W;
        window->SetName(name);
        parent->AdoptChild(window, false);
        return window;
    }
    KS50::TWindow* Root() { return manager.GetRootWindow(); }

    // Declared before the manager, so it is built first and destroyed last: the manager has a
    // platform for its whole life. Swapping the two would break that.
    KS50::FakePlatformServices platform;
    KS50::TWindowManager manager;
};

// What detail means depends on the kind: for an activation 1 is gained and 0 is lost, for a
// display toggle it is the full-screen state now in force, and a close leaves it at 0.
KS50::TEvent Event(int kind, int detail = 0) {
    KS50::TEvent event;
    event.kind = kind;
    event.detail = detail;
    return event;
}

// The two dialogs are stacked, quit_verify above pause, and both have to go before the root is on
// top again. The tree holds no game_window, so the close ends in exactly one quit, with code 0.
TEST(GameEntry, CloseTakesDownQuitVerifyAndPauseThenQuitsWithNoGameWindow) {
    WindowTree tree;
    tree.PushModal("pause", "pause_window");
    tree.PushModal("quit_verify", "quit_verify_window");
    KS50::TEvent close = Event(KS50::kEventClose);
    EXPECT_TRUE(game_on_event(close));
    EXPECT_EQ(tree.manager.GetTopModal(), tree.Root());
    EXPECT_EQ(tree.platform.quitCodes, std::vector<int>{0});
}

// Calls quit_confirmation() directly instead of sending a close event. A modal that is neither
// pause nor quit_verify stays on top, and its presence does not hold the quit back.
TEST(GameEntry, CloseLeavesOtherDialogsAndQuitsAtOnce) {
    WindowTree tree;
    tree.PushModal("options", "options_window");
    quit_confirmation();
    EXPECT_STREQ(tree.manager.GetTopModal()->GetName().CStr(), "options");
    EXPECT_EQ(tree.platform.quitCodes, std::vector<int>{0});
}

// With both windows present only the game window hears the change, so the menu is a fallback and
// not a second listener. With neither, the event still counts as handled, and in no case does the
// program quit.
TEST(GameEntry, ActivationGoesToTheGameWindowElseTheMenuWindow) {
    struct Case {
        bool game;
        bool menu;
        int detail;
        const char* game_hears;
        const char* menu_hears;
    } cases[] = {
        {true, true, 1, "1000 activate", ""},
        {true, false, 0, "1000 deactivate", ""},
        {false, true, 1, "", "1000 activate"},
        {false, false, 1, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, so that neither heard messages nor quit codes carry over.
        WindowTree tree;
        // The game window sits one level down, inside "holder", so a search of the root's direct
        // children alone would miss it.
        KS50::TWindow* holder = tree.Add(tree.Root(), "holder");
        auto* game = c.game ? tree.Add<listening_window>(holder, "game_window") : nullptr;
        auto* menu = c.menu ? tree.Add<listening_window>(tree.Root(), "menu_window") : nullptr;
        KS50::TEvent activation = Event(KS50::kEventActivate, c.detail);
        EXPECT_TRUE(game_on_event(activation));
        // An empty string stands both for a window the case does not have and for one that heard
        // nothing, so one comparison covers both.
        const std::string game_heard = game && !game->heard.empty() ? game->heard[0] : "";
        const std::string menu_heard = menu && !menu->heard.empty() ? menu->heard[0] : "";
        EXPECT_EQ(game_heard, c.game_hears) << c.game << c.menu;
        EXPECT_EQ(menu_heard, c.menu_hears) << c.game << c.menu;
        EXPECT_TRUE(tree.platform.quitCodes.empty());
    }
}

// One event has to reach three places: the shared options, the player's stored setting and the
// button on screen. The sequence 0, 1, 0 takes the state through a change in each direction.
TEST(GameEntry, ADisplayToggleIsKeptAndSavedInTheOptionsAndShown) {
    WindowTree tree;
    auto* shown = tree.Add<KS50::TButton>(tree.Root(), "options_fullscreen");
    game_options& options = game_options::get();
    for (int now_full : {0, 1, 0}) {
        KS50::TEvent toggle = Event(KS50::kEventDisplayToggle, now_full);
        EXPECT_TRUE(game_on_event(toggle));
        EXPECT_EQ(options.full_screen, now_full != 0);
        // The fallback of -1 tells a stored 0 from a setting that was never stored.
        EXPECT_EQ(profiles::get_user_int("fullscreen", -1), now_full);
        EXPECT_EQ(shown->IsOn(), now_full != 0);
    }
    // options refers to the shared object, so this assignment puts the defaults back for the tests
    // that follow, and does not just change a local copy.
    options = game_options();
    profiles::clear();
}

// Either setting at "1" is enough: with cheatmode "0" and mycheats "1" debug mode is on. A setting
// that is absent or "0" does not turn it on by itself.
TEST(GameEntry, DebugModeFollowsCheatmodeOrMycheatsAndRunsTheDebugScripts) {
    KS50::test::TScratchAssets assets;
    assets.Write("debug.lua", "debug_ran = 1");
    struct Case {
        const char* cheatmode;  // null: absent
        const char* mycheats;
        bool debug;
    } cases[] = {
        {nullptr, nullptr, false}, {nullptr, "1", true}, {nullptr, "0", false},
        {"1", nullptr, true},      {"0", "0", false},    {"0", "1", true},
    };
    for (const Case& c : cases) {
        // Settings outlive a case, so without this a null entry would mean "left from the case
        // before" instead of absent.
        KS50::TSettings::Clear();
        if (c.cheatmode != nullptr) {
            KS50::TSettings::Set("cheatmode", c.cheatmode);
        }
        if (c.mycheats != nullptr) {
            KS50::TSettings::Set("mycheats", c.mycheats);
        }
        // A new script for each case: debug_ran then reads 0 unless debug.lua ran in this very
        // case.
        KS50::TScript script;
        app_layer_init(nullptr, script);
        EXPECT_EQ(debug_mode(), c.debug) << c.cheatmode << " " << c.mycheats;
        EXPECT_EQ(script.GetGlobalNumber("debug_ran"), c.debug ? 1 : 0);
        // The layer keeps a pointer to the script, which is local to this pass of the loop, so it
        // is shut down before the script goes.
        app_layer_shutdown();
    }
    KS50::TSettings::Clear();
    debug_mode_set(false);
}

// The first exit empties the window manager, down to the root, and runs the callback given to
// app_layer_init(). The second has to find nothing left to do, so the count stays at 1.
TEST(GameEntry, ExitTwiceTearsDownOnce) {
    WindowTree tree;
    tree.PushModal("pause", "pause_window");
    // Static because the callback is a plain function pointer, and a lambda that captures nothing
    // cannot reach an ordinary local.
    static int calls = 0;
    // A static keeps its value when the test is repeated in one process, so it is set back by
    // hand.
    calls = 0;
    KS50::TScript script;
    app_layer_init(
        +[] { ++calls; }, script);
    game_on_exit();
    EXPECT_EQ(tree.manager.GetTopModal(), nullptr);
    game_on_exit();
    EXPECT_EQ(calls, 1);
}

TEST(GameEntry, TheExitSurveyOpensOnlyInPreReleaseBuildsWithAPage) {
    struct Case {
        const char* prerelease;
        const char* survey;  // null: no such label
        bool opened;
    } cases[] = {
        {"1", "https://survey.example/quennary", true},
        {"0", "https://survey.example/quennary", false},
        {"1", "#####", false},
        {"1", "", false},
        {"1", nullptr, false},
    };
    for (const Case& c : cases) {
        // A small spreadsheet-style table: each row pairs a label with its text. The game_name row
        // is there in every case, so a case without a survey label still has a table to parse.
        std::string xml =
            "<Workbook><Worksheet><Table>"
            "<Row><Cell><Data>game_name</Data></Cell><Cell><Data>Quennary</Data></Cell></Row>";
        if (c.survey != nullptr) {
            xml += std::string("<Row><Cell><Data>exit_survey_url</Data></Cell><Cell><Data>") +
                   c.survey + "</Data></Cell></Row>";
        }
        xml += "</Table></Worksheet></Workbook>";
        KS50::TStringTable strings;
        ASSERT_TRUE(strings.ParseMemory(xml.data(), xml.size(), "strings.xml"));
        game_string_table_set(&strings);
        // New for each case, so openedUrls holds only what this case opened.
        KS50::FakePlatformServices platform;
        KS50::TSettings::Set("prerelease", c.prerelease);
        exit_survey_open();
        ASSERT_EQ(platform.openedUrls.size(), c.opened ? 1u : 0u) << c.prerelease << c.survey;
        if (c.opened) {
            EXPECT_STREQ(platform.openedUrls[0].CStr(), c.survey);
        }
        // The table is local to this pass of the loop, so the shared pointer to it is cleared
        // before it goes.
        game_string_table_set(nullptr);
    }
    KS50::TSettings::Clear();
}

// Width and height must both be met by the same mode: 1280 by 720 is too low and 1000 by 1000 too
// narrow, so together they still do not count. One fitting mode in the list is enough, and exactly
// 1024 by 768 fits.
TEST(GameEntry, BeginsOnlyWithAModeOfAtLeast1024By768) {
    struct Case {
        std::vector<std::pair<int, int>> modes;
        const char* script;
    } cases[] = {
        {{}, kNotBeginScript},
        {{{800, 600}, {1280, 720}, {1000, 1000}}, kNotBeginScript},
        {{{640, 480}, {1024, 768}}, kBeginScript},
        {{{1920, 1080}}, kBeginScript},
    };
    for (const Case& c : cases) {
        KS50::TDisplayModeList modes;
        for (const auto& [width, height] : c.modes) {
            modes.Add(new KS50::TDisplayMode{width, height, 32});
        }
        EXPECT_STREQ(begin_script_for(modes), c.script) << c.modes.size();
    }
}

// Start-up in a real run, headless, on marker scripts: each appends its name to `order`.
struct StartupRun : wiring_test::FrameworkRun {
    // Only the assets root is pointed at the temporary folder; the other roots stay as they were.
    // Seen() is static and is therefore reset before each test.
    void SetUp() override {
        FrameworkRun::SetUp();
        KS50::TFileSystemRoots roots = KS50::GetFileSystemRoots();
        roots.assets = assets_.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        Seen() = seen();
    }
    void TearDown() override {
        FrameworkRun::TearDown();
        KS50::TSettings::Clear();
    }
    void Write(const std::string& name, const std::string& lua) {
        const std::filesystem::path path = std::filesystem::path(assets_.Path()) / name;
        // The script names hold folders, such as "misc/pointers/", and opening a file for writing
        // does not create them.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << lua;
    }
    // The first script finds order nil and starts from an empty string. Each name is followed by a
    // space, so two marks leave "a.lua b.lua ", which is why the expected text ends in a space.
    // The extra Lua runs after the mark.
    void Mark(const std::string& name, const std::string& more = "") {
        Write(name, "order = (order or '') .. '" + name + " '\n" + more);
    }

    struct seen {
        bool started = false;
        std::string order;
        std::string globals;
        // Starts at -1 so that the 0 the test expects can only come from Init() having read the
        // script.
        double flags = -1;
    };
    // Init() is passed to the framework as a plain function pointer and has no fixture to write
    // to, so what it finds is kept in a static.
    static seen& Seen() {
        static seen state;
        return state;
    }
    // Start-up, then what it left in the game's script.
    static bool Init(const char* command_line) {
        const bool started = game_init(command_line);
        Seen().started = started;
        // Read here, while the game's script exists, and copied into strings of our own, since the
        // test looks at them only after the whole run has ended.
        if (KS50::TScript* script = app_layer().script) {
            Seen().order = script->GetGlobalString("order").CStr();
            Seen().globals = script->GetGlobalString("globals").CStr();
            Seen().flags = script->GetGlobalNumber("flags");
        }
        return started;
    }
    static int Run() {
        return KS50::FrameworkMain(nullptr, nullptr, "--multiple options=quitafterframe=2", 1,
                                   &Init, &game_on_event, &game_draw, &game_update, &game_on_exit,
                                   false);
    }

private:
    port_test::TempFolder assets_;
};

TEST_F(StartupRun, RunsTheFirstScriptsInOrderAndGoesOnPastABrokenOne) {
    Mark("misc/effects/general_effects.lua");
    Write("scenes/common/interpuzzle.lua", "this is not Lua");
    Mark("misc/random_norep.lua");
    Mark("debug.lua");  // not a developer run
    Mark("settings.lua");
    Mark("misc/pointers/cursor_conf.lua");
    Mark("misc/begin.lua",
         "globals = type(win_fx) .. ' ' .. type(quit_confirmation) .. ' ' .. type(keyb_flags)\n"
         "flags = keyb_flags()");
    Mark("misc/not_begin.lua");
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Seen().started);
    EXPECT_EQ(Seen().order,
              "misc/effects/general_effects.lua misc/random_norep.lua settings.lua "
              "misc/pointers/cursor_conf.lua misc/begin.lua ");
    EXPECT_EQ(Seen().globals, "function function function");
    EXPECT_EQ(Seen().flags, 0);
}

// A player's files follow the player from start-up on, before any game was played: a rename
// moves them, a delete takes them away.
struct player_files_seen {
    bool renamed = false;
    bool deleted = false;
};
// Static for the same reason as Seen(): the function that fills it is a bare callback.
player_files_seen& PlayerFiles() {
    static player_files_seen seen;
    return seen;
}
// Takes the place of game_init() in the run and does its work straight after it, before the first
// frame. The file names follow the player's name: "Ann" gives "a-nn" and "Zed" gives "z-ed".
bool InitThenRenameAndDelete(const char* command_line) {
    const bool started = game_init(command_line);
    profiles& players = profiles::get();
    players.add_user("Ann");
    KS50::FileRewrite("user:a-nn_game_spec_plain.lua", TString("spec"));
    players.rename_user(profiles::current_user(), "Zed");
    // Both halves are needed: a copy that left the old file behind would pass the first alone.
    PlayerFiles().renamed = KS50::FileExists("user:z-ed_game_spec_plain.lua") &&
                            !KS50::FileExists("user:a-nn_game_spec_plain.lua");
    players.delete_user(profiles::current_user());
    // Looks for the file under its new name, so it means something only if the rename worked; the
    // test expects both flags.
    PlayerFiles().deleted = !KS50::FileExists("user:z-ed_game_spec_plain.lua");
    return started;
}

TEST_F(StartupRun, PlayersFilesFollowRenamesAndDeletesFromStartUp) {
    PlayerFiles() = player_files_seen();
    // The begin script only leaves a mark, so the run opens no menu and the players' files are all
    // that is exercised.
    Mark("misc/begin.lua");
    EXPECT_EQ(KS50::FrameworkMain(nullptr, nullptr, "--multiple options=quitafterframe=2", 1,
                                  &InitThenRenameAndDelete, &game_on_event, &game_draw,
                                  &game_update, &game_on_exit, false),
              0);
    EXPECT_TRUE(PlayerFiles().renamed);
    EXPECT_TRUE(PlayerFiles().deleted);
}

// The program's own assets: "misc/begin.lua" opens the main menu, whose Play opens the game
// screen with the three windows its board looks for.
using ShippedAssetsRun = wiring_test::FrameworkRun;

// The first two flags also act as latches: DrawAndPlay() runs on every frame, and they keep it
// from pressing Play or answering the requester twice.
struct shipped_run {
    bool menu_seen = false;
    bool name_asked = false;
    bool game_seen = false;
};
shipped_run& Shipped() {
    static shipped_run seen;
    return seen;
}
// Draws the frame, then takes at most one step as the player, choosing by what is on screen: the
// game window first, then the name requester, then the menu. Over successive frames this presses
// Play, gives the name and looks at the game.
void DrawAndPlay() {
    game_draw();
    KS50::TWindow* root = KS50::TWindowManager::Get()->GetRootWindow();
    KS50::TWindow* window = game_window_under_root();
    if (window != nullptr) {
        // Set anew on each frame that has the game window, so the test sees the state of the last
        // such frame.
        Shipped().game_seen = window->FindChild("gaming_area", -1) != nullptr &&
                              window->FindChild("inventory", -1) != nullptr &&
                              window->FindChild("game_pause", -1) != nullptr;
        return;
    }
    // The first start has no player: Play asks for a name, and the game opens once it is
    // given.
    KS50::TWindow* request = root != nullptr ? root->FindChild("name_req_window", -1) : nullptr;
    if (request != nullptr && !Shipped().name_asked) {
        Shipped().name_asked = true;
        // The text has to be in place before the button's command runs, since that is what accepts
        // the name.
        static_cast<KS50::TText*>(request->FindChild("name_edit", -1))->SetText("Ann");
        KS50::CastToButton(request->FindChild("button1", -1))->RunCommand();
        return;
    }
    KS50::TWindow* menu = root != nullptr ? root->FindChild("menu_window", -1) : nullptr;
    KS50::TButton* play =
        menu != nullptr ? KS50::CastToButton(menu->FindChild("main_menu_play", -1)) : nullptr;
    // Once Play has been pressed this does nothing more, even if the menu is still found on later
    // frames.
    if (play != nullptr && !Shipped().menu_seen) {
        Shipped().menu_seen = true;
        play->RunCommand();  // what a press runs, without waiting for the introduction
    }
}

// The run is cut off after a few frames, so the three steps have to follow one another without
// delay; each flag tells how far the run came.
TEST_F(ShippedAssetsRun, TheMenuComesFirstAndPlayAsksTheFirstPlayersNameThenOpensTheGame) {
    Shipped() = shipped_run();
    EXPECT_EQ(
        KS50::FrameworkMain(nullptr, nullptr, "--multiple options=quitafterframe=6", 1, &game_init,
                            &game_on_event, &DrawAndPlay, &game_update, &game_on_exit, false),
        0);
    EXPECT_TRUE(Shipped().menu_seen);
    EXPECT_TRUE(Shipped().name_asked);
    EXPECT_TRUE(Shipped().game_seen);
    KS50::TSettings::Clear();
}

}  // namespace
