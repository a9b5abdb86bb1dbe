// The title screen built by its script, headless: the hiding rules, the welcome line before
// and after the first player, the background videos in turn, the buttons waiting for the
// introductory video, the pause on deactivation and the menu's own music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/text/string_table.h"
#include "core/window/message.h"
#include "core/window/modal_window.h"
#include "core/window/text_control.h"
#include "core/files/file_index.h"
#include "game/flow/game_profiles.h"
#include "game/model/game_string.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// Text for the three welcome lines and for the refusal of a blank name. The %1% takes the player's
// name, so a new player Ann reads "Welcome, Ann" and a returning one "Welcome back, Ann".
constexpr const char* kStrings =
    "<Workbook><Worksheet><Table>"
    "<Row><Cell><Data>main_menu_welcome</Data></Cell><Cell><Data>Welcome!</Data></Cell></Row>"
    "<Row><Cell><Data>main_menu_welcome_user</Data></Cell>"
    "<Cell><Data>Welcome back, %1%</Data></Cell></Row>"
    "<Row><Cell><Data>main_menu_welcome_new</Data></Cell>"
    "<Cell><Data>Welcome, %1%</Data></Cell></Row>"
    "<Row><Cell><Data>name_req_empty</Data></Cell><Cell><Data>No name</Data></Cell></Row>"
    "</Table></Worksheet></Workbook>";

// Records what the menu asks of the music.
class recording_music : public menu_music {
public:
    // The fixed 7 stands for the playing song. The menu has to hand the same number back to
    // stop(), which the deactivation test checks.
    int start(const TString& song) override {
        songs.emplace_back(song.CStr());
        return 7;
    }
    void stop(int context) override { stopped.push_back(context); }
    void update() override { ++updates; }
    std::vector<std::string> songs;
    std::vector<int> stopped;
    int updates = 0;
};

// The constructor installs pointers to this fixture's own strings and music in global places, and
// the destructor takes them out again, so no later test meets a pointer to a dead fixture.
struct MainMenu : ::testing::Test {
    MainMenu() {
        strings.ParseMemory(kStrings, std::char_traits<char>::length(kStrings), "strings.xml");
        game_string_table_set(&strings);
        menu_music::set(&music);
        scripted.manager.RegisterWindowType(win_main_menu::kTypeName, win_main_menu::ClassId());
        scripted.manager.RegisterWindowType(win_theora_plus::kTypeName, win_theora_plus::ClassId());
    }
    ~MainMenu() override {
        // The manager shuts down while the music and strings are still installed, because a menu
        // that goes away calls stop() on the music.
        scripted.manager.Shutdown();
        menu_music::set(nullptr);
        game_string_table_set(nullptr);
        KS50::TSettings::Clear();
        profiles::clear();
    }

    // The menu with every named button, a welcome line, and (unless left out) the intro beside
    // it; neither video file exists.
    win_main_menu* Open(bool with_intro = true) {
        std::string script =
            "win_main_menu{ name = 'menu_window', w = 1024, h = 768,\n"
            "  video_1 = 'videos/back_1.ogv', video_2 = 'videos/back_2.ogv',\n"
            "  Text{ name = 'main_menu_welcome', w = 300, h = 20 },\n"
            "  Button{ name = 'main_menu_hiscores', w = 10, h = 10 },\n";
        // The names come from the class's own list, so a button added there joins the script and
        // the loops below. The high scores button is written out above because it is not in that
        // list.
        for (const char* name : win_main_menu::kButtons) {
            script += std::string("  Button{ name = '") + name + "', w = 10, h = 10 },\n";
        }
        script += "}()\n";
        // The intro is made by a second top-level call, so it becomes a sibling of the menu under
        // the modal window, not its child.
        if (with_intro) {
            script +=
                "win_theora_plus{ name = 'video_front', video_file = 'videos/intro.ogv' }()\n";
        }
        assets.Write("windows/menu/menu.lua", script);
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, "windows/menu/menu.lua");
        return static_cast<win_main_menu*>(modal->FindChild("menu_window", -1));
    }
    // The result of FindChild is used unchecked, so the name must be one that Open() wrote into
    // the script.
    static bool Shown(win_main_menu* menu, const char* name) {
        return menu->FindChild(name, -1)->HasFlags(KS50::kWindowVisible);
    }
    static bool Enabled(win_main_menu* menu, const char* name) {
        return menu->FindChild(name, -1)->HasFlags(KS50::kWindowEnabled);
    }
    static std::string Welcome(win_main_menu* menu) {
        return static_cast<KS50::TText*>(menu->FindChild("main_menu_welcome", -1))
            ->GetText()
            .CStr();
    }

    KS50::TStringTable strings;
    recording_music music;
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    // Declared last and so destroyed first, while the strings, music, platform and scratch files
    // it may use still exist.
    KS50::test::TScriptedScreen scripted;
};

TEST_F(MainMenu, PrereleaseHidesTheCollectorsButtonsAndTheHighScores) {
    const char* hidden[] = {"main_menu_collectors_exclusive", "main_menu_collectors",
                            "main_menu_hiscores"};
    for (const bool prerelease : {false, true}) {
        // Set before Open(), since the buttons' visibility is checked straight after the menu is
        // created. With "0" the three buttons show, with "1" they hide.
        KS50::TSettings::Set("prerelease", prerelease ? "1" : "0");
        win_main_menu* menu = Open();
        ASSERT_NE(menu, nullptr);
        for (const char* name : hidden) {
            EXPECT_EQ(Shown(menu, name), !prerelease) << name;
        }
        EXPECT_TRUE(Shown(menu, "main_menu_play"));
        // No cross-sell or upsell description: their buttons hide.
        EXPECT_FALSE(Shown(menu, "main_menu_xsell"));
        EXPECT_FALSE(Shown(menu, "main_menu_upsell"));
        scripted.manager.PopModal();
    }
}

TEST_F(MainMenu, TheWelcomeLineGreetsANewPlayerAsNewAndAReturningOneAsBack) {
    // Players need their database, in the scratch folder.
    KS50::TFileSystemRoots roots;
    // All three roots point into the scratch folder, so the players' database is written there and
    // not among real user files.
    roots.working = roots.assets = roots.user = assets.Path().c_str();
    KS50::SetFileSystemRoots(roots);
    KS50::TSettings::Set("encryptionkey", "bWVudXRlc3Q=");
    game_profiles players;
    players.init(1, nullptr);
    // Only a pointer to the local object is installed. That is why the test ends by popping the
    // menu, flushing the destroyed windows and uninstalling, all before players goes out of scope.
    profiles::install(&players);
    win_main_menu* menu = Open();
    EXPECT_EQ(Welcome(menu), "Welcome!");
    // A name the players' window would refuse makes nobody, and says why.
    scripted.script->DoLuaString("refused = create_first_user('  ')");
    EXPECT_STREQ(scripted.script->GetGlobalString("refused").CStr(), "No name");
    EXPECT_EQ(profiles::num_users(), 0);
    // The spaces around the name are trimmed, and an empty answer means success. The welcome line
    // then changes without the menu being opened again.
    scripted.script->DoLuaString("refused = create_first_user(' Ann ')");
    EXPECT_STREQ(scripted.script->GetGlobalString("refused").CStr(), "");
    EXPECT_EQ(Welcome(menu), "Welcome, Ann");
    EXPECT_EQ(profiles::num_users(), 1);
    EXPECT_STREQ(profiles::current_user_name().CStr(), "Ann");
    // The fallback is -1, so reading 1 proves that a value was really stored.
    EXPECT_EQ(profiles::get_user_int("fullscreen", -1), 1);  // the options saved
    // Once a game was started, the player is welcomed back.
    profiles::set_user_int("playthrough_on", 1);
    // Changing the player's value does not by itself refresh the line here; the test asks the menu
    // to work out the greeting again.
    menu->set_welcome_name();
    EXPECT_EQ(Welcome(menu), "Welcome back, Ann");
    scripted.manager.PopModal();
    scripted.manager.FlushPendingDestroys();
    profiles::install(nullptr);
}

TEST_F(MainMenu, BackgroundVideosAlternateBehindEverything) {
    win_main_menu* menu = Open();
    std::vector<std::string> started;
    // Three ticks over two videos show the wrap: back_1, back_2, then back_1 again. At each tick
    // the current video must be the last child.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(menu->OnTaskAnimate());  // a missing file never starts: replaced each tick
        started.emplace_back(menu->back_video_name().CStr());
        EXPECT_EQ(menu->GetChildren().Back(), menu->back_video_get());
    }
    EXPECT_EQ(started, (std::vector<std::string>{"videos/back_1.ogv", "videos/back_2.ogv",
                                                 "videos/back_1.ogv"}));
    // Three videos have been made by now, but each replacement must take the previous one out,
    // leaving a single child of this name.
    int backs = 0;
    for (KS50::TWindow* child : menu->GetChildren()) {
        backs += child->GetName() == "video_back" ? 1 : 0;
    }
    EXPECT_EQ(backs, 1);
    // The song starts once however many ticks pass, while update() runs on each of the three.
    EXPECT_EQ(music.songs, std::vector<std::string>{"sounds/music/menu.ogg"});
    EXPECT_EQ(music.updates, 3);
}

TEST_F(MainMenu, ButtonsWaitForTheIntroToStop) {
    // Without an intro the buttons stay disabled even after Draw(). With one, whose file is
    // missing and so is not playing, the first Draw() enables them. The expected state after
    // drawing is therefore with_intro itself.
    for (const bool with_intro : {false, true}) {
        win_main_menu* menu = Open(with_intro);
        for (const char* name : win_main_menu::kButtons) {
            EXPECT_FALSE(Enabled(menu, name)) << name;
        }
        const bool hiscores = Enabled(menu, "main_menu_hiscores");
        menu->Draw();
        for (const char* name : win_main_menu::kButtons) {
            EXPECT_EQ(Enabled(menu, name), with_intro) << name;
        }
        EXPECT_EQ(Enabled(menu, "main_menu_hiscores"), hiscores);  // never touched
        scripted.manager.PopModal();
    }
}

TEST_F(MainMenu, DeactivationPausesAndTheMusicStopsWithTheMenu) {
    win_main_menu* menu = Open();
    // The second "deactivate" shows that the menu can be paused again after it has resumed.
    for (const char* text : {"deactivate", "activate", "deactivate"}) {
        KS50::TMessage message(1000, text, nullptr);
        EXPECT_TRUE(menu->OnMessage(&message));
        EXPECT_EQ(menu->paused(), std::string(text) != "activate") << text;
    }
    scripted.manager.PopModal();
    // Destruction may still be pending after PopModal(), so it is forced here before checking what
    // the menu does as it goes.
    scripted.manager.FlushPendingDestroys();
    EXPECT_EQ(music.stopped, std::vector<int>{7});
    // Lua turns the nil test into 1 or 0 so that it can be read back as a number.
    scripted.script->DoLuaString("gone = create_first_user == nil and 1 or 0");
    EXPECT_EQ(scripted.script->GetGlobalNumber("gone"), 1);
}

}  // namespace
