// The users window over the real profiles: the list and buttons as it opens, and the four
// globals changing the profiles, a scrolled list among them.
#include "game/windows/win_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/storage_faults.h"
#include "core/prefs/prefs_db.h"
#include "core/text/format.h"
#include "game/flow/game_options.h"
#include "game/flow/pers_io_refusals.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"

namespace {

constexpr const char* kButtons[] = {"users_delete", "listbox_ok", "users_edit", "users_new"};

struct Users : ::testing::Test, dialog_test::DialogWorld {
    Users() {
        // The descriptions from the scratch folder, the players' files in the world's.
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = assets.Path().c_str();
        roots.user = world.folder.Path().c_str();
        KS50::SetFileSystemRoots(roots);
    }
    ~Users() override {
        scripted.manager.Shutdown();
        game_options::get() = game_options();
    }

    void Players(int count, int current) {
        for (int i = 0; i < count; ++i) {
            world.players->add_user(KS50::Format("p%d", i));
        }
        world.players->select_user(current);
    }
    // Five radio rows in a list, the arrows and the four buttons; in a combo box, the rows
    // and arrows in its list window under its opener.
    win_users* OpenUsers(bool combo = false) {
        std::string script = "win_users{ name = 'users', w = 400, h = 400,\n";
        script += combo
                      ? "  win_combobox{ name = 'listbox_heart', w = 200, h = 300,\n"
                        "    Button{ name = 'combobox_button', w = 100, h = 20,\n"
                        "            Text{ name = 'label', w = 100, h = 20 } },\n"
                        "    Window{ name = 'listbox', w = 200, h = 280, BeginGroup(),\n"
                      : "  win_listbox{ name = 'listbox_heart', w = 200, h = 300, BeginGroup(),\n";
        for (int row = 0; row < 5; ++row) {
            script += "    Button{ name = 'listbox_button" + std::to_string(row) +
                      "', type = 2, w = 100, h = 20, Text{ name = 'label', w = 100, h = 20 } },\n";
        }
        script +=
            "    Button{ name = 'listbox_up', w = 10, h = 10 },\n"
            "    Button{ name = 'listbox_down', w = 10, h = 10 } },\n";
        if (combo) {
            script += "  },\n";
        }
        for (const char* name : kButtons) {
            script += std::string("  Button{ name = '") + name + "', w = 10, h = 10 },\n";
        }
        script += "}()\n";
        return Open<win_users>(script, "users");
    }
    static std::vector<std::string> Labels(win_users* users) {
        std::vector<std::string> labels;
        for (int row = 0; row < 5; ++row) {
            auto* button = Row(users, row);
            labels.push_back(button->HasFlags(KS50::kWindowVisible) ? button->GetLabel().CStr()
                                                                    : "-");
        }
        return labels;
    }
    static KS50::TButton* Row(win_users* users, int row) {
        return users->find_child_as<KS50::TButton>(KS50::Format("listbox_button%d", row));
    }
    // The rows switched on.
    static std::vector<int> Lit(win_users* users) {
        std::vector<int> lit;
        for (int row = 0; row < 5; ++row) {
            if (Row(users, row)->IsOn() && Row(users, row)->HasFlags(KS50::kWindowVisible)) {
                lit.push_back(row);
            }
        }
        return lit;
    }
    std::string Selected() {
        scripted.script->DoLuaString("name = get_selected_name()");
        return scripted.script->GetGlobalString("name").CStr();
    }

    test_flow::profile_world world;
};

TEST_F(Users, ThreePlayersWithTheSecondCurrent) {
    Players(3, 1);
    win_users* users = OpenUsers();
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(Labels(users), (std::vector<std::string>{"p0", "p1", "p2", "-", "-"}));
    EXPECT_EQ(Lit(users), std::vector<int>{1});
    for (const char* name : kButtons) {
        EXPECT_TRUE(Shown(users, name)) << name;
    }
    EXPECT_EQ(Selected(), "p1");
    // Pressing a row makes that player current at once.
    Row(users, 2)->RunCommand();
    EXPECT_EQ(profiles::current_user(), 2);
}

// A combo box is a list box to the window: closed, its opener names the current player,
// also after a rename and a delete; a row picked from the opened list makes its player current
// and closes the list.
TEST_F(Users, TheListAsAComboBoxNamesTheCurrentPlayerOnItsOpener) {
    Players(3, 1);
    win_users* users = OpenUsers(true);
    ASSERT_NE(users, nullptr);
    auto* combo = static_cast<win_combobox*>(users->list());
    ASSERT_TRUE(combo->IsKindOf(win_combobox::ClassId()));
    auto opener = [combo] { return std::string(combo->opener()->GetLabel().CStr()); };
    EXPECT_EQ(opener(), "p1");
    EXPECT_FALSE(Shown(users, "listbox"));
    combo->opener()->RunCommand();
    EXPECT_TRUE(Shown(users, "listbox"));
    EXPECT_EQ(Labels(users), (std::vector<std::string>{"p0", "p1", "p2", "-", "-"}));
    Row(users, 2)->RunCommand();
    EXPECT_EQ(profiles::current_user(), 2);
    EXPECT_EQ(opener(), "p2");
    EXPECT_FALSE(Shown(users, "listbox"));
    scripted.script->DoLuaString("edit_user('Zed')");
    EXPECT_EQ(opener(), "Zed");
    scripted.script->DoLuaString("delete_user()");
    EXPECT_EQ(opener(), profiles::user_name(profiles::current_user()).CStr());
    scripted.script->DoLuaString("delete_user() delete_user()");
    EXPECT_EQ(profiles::current_user(), -1);
    EXPECT_EQ(opener(), "");
}

TEST_F(Users, TenPlayersHideNewAndNoneHideTheRest) {
    Players(10, 0);
    win_users* full = OpenUsers();
    EXPECT_FALSE(Shown(full, "users_new"));
    EXPECT_TRUE(Shown(full, "users_delete"));
    scripted.script->DoLuaString("new_user('eleven')");
    EXPECT_EQ(profiles::num_users(), 10);
    EXPECT_TRUE(world.logged("eleven"));
    Close();
    for (int i = 9; i >= 0; --i) {
        world.players->delete_user(i);
    }
    win_users* empty = OpenUsers();
    for (const char* name : {"users_delete", "listbox_ok", "users_edit"}) {
        EXPECT_FALSE(Shown(empty, name)) << name;
    }
    EXPECT_TRUE(Shown(empty, "users_new"));
    EXPECT_EQ(Selected(), "");
    scripted.script->DoLuaString("delete_user(); edit_user('x'); new_user('')");
    EXPECT_EQ(profiles::num_users(), 0);
}

TEST_F(Users, ANewPlayerBecomesCurrentAndSelected) {
    Players(2, 0);
    win_users* users = OpenUsers();
    scripted.script->DoLuaString("new_user('Dana')");
    EXPECT_EQ(profiles::num_users(), 3);
    EXPECT_EQ(profiles::current_user(), 2);
    EXPECT_EQ(users->list()->selected, 2);
    EXPECT_EQ(Lit(users), std::vector<int>{2});
    EXPECT_EQ(Labels(users)[2], "Dana");
    EXPECT_EQ(Selected(), "Dana");
}

TEST_F(Users, DeletingTheLastPlayerLeavesNoSelection) {
    Players(1, 0);
    win_users* users = OpenUsers();
    scripted.script->DoLuaString("delete_user()");
    EXPECT_EQ(profiles::num_users(), 0);
    EXPECT_EQ(profiles::current_user(), -1);
    EXPECT_EQ(users->list()->selected, -1);
    EXPECT_TRUE(Lit(users).empty());
    EXPECT_FALSE(Shown(users, "listbox_up"));
    EXPECT_FALSE(Shown(users, "users_delete"));
    EXPECT_EQ(users->names().remembered, -1);  // the store was told -1
}

TEST_F(Users, RenamingRelabelsTheRowInPlace) {
    Players(3, 1);
    win_users* users = OpenUsers();
    scripted.script->DoLuaString("edit_user('Zed')");
    EXPECT_EQ(Labels(users), (std::vector<std::string>{"p0", "Zed", "p2", "-", "-"}));
    EXPECT_EQ(users->list()->selected, 1);
    EXPECT_STREQ(profiles::user_name(1).CStr(), "Zed");
}

TEST_F(Users, AScrolledListLightsTheRowShowingTheCurrentPlayer) {
    Players(7, 5);
    win_users* users = OpenUsers();
    EXPECT_EQ(users->list()->first_shown, 1);
    EXPECT_EQ(Lit(users), std::vector<int>{4});
    scripted.script->DoLuaString("delete_user()");  // the previous player, 4, becomes current
    ASSERT_EQ(profiles::current_user(), 4);
    EXPECT_EQ(users->list()->first_shown, 1);
    // Row 3 shows player 4; row 4 (the player's index) shows another.
    EXPECT_EQ(Lit(users), std::vector<int>{3});
    EXPECT_EQ(Labels(users), (std::vector<std::string>{"p1", "p2", "p3", "p4", "p6"}));
}

TEST_F(Users, DeletingTheLastOfAScrolledListLeavesNoEmptyRow) {
    Players(6, 5);
    win_users* users = OpenUsers();
    ASSERT_EQ(users->list()->first_shown, 1);
    scripted.script->DoLuaString("delete_user()");
    ASSERT_EQ(profiles::current_user(), 4);
    EXPECT_EQ(users->list()->first_shown, 0);
    EXPECT_EQ(Labels(users), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}));
    EXPECT_EQ(Lit(users), std::vector<int>{4});
    Row(users, 4)->RunCommand();
    EXPECT_EQ(users->list()->selected, 4);
    EXPECT_EQ(profiles::current_user(), 4);
}

// What the options window does as it closes: the record goes to the current player.
void CloseOptions() {
    game_options::get().save();
}

TEST_F(Users, TheOptionsFollowTheCurrentPlayerAndNeverRenameIt) {
    world.players->add_user("Ann");
    profiles::set_user_int("musiclevel", 300);
    game_options& options = game_options::get();
    options.load();  // as at start-up
    // New "Bob", Back; Options, Back.
    OpenUsers();
    EXPECT_EQ(Lua("result = #new_user('Bob')"), 0);
    Lua("users_back()");
    Close();
    CloseOptions();
    EXPECT_EQ(profiles::user_name(0), "Ann");
    EXPECT_EQ(profiles::user_name(1), "Bob");
    // The new player took the options in effect as its own.
    EXPECT_EQ(profiles::get_user_int("musiclevel", 0), 300);
    profiles::set_user_int("musiclevel", 900);
    options.load();

    // Another row pressed, OK; Options, Back: each keeps its own level.
    win_users* users = OpenUsers();
    Row(users, 0)->RunCommand();
    EXPECT_FLOAT_EQ(options.music_level, 0.3f);
    Lua("lb_ok()");
    Close();
    CloseOptions();
    EXPECT_EQ(profiles::user_name(0), "Ann");
    EXPECT_EQ(profiles::user_name(1), "Bob");
    EXPECT_EQ(profiles::get_user_int("musiclevel", 0), 300);
    world.players->select_user(1);
    EXPECT_EQ(profiles::get_user_int("musiclevel", 0), 900);

    // Rename, Back; Options, Back.
    world.players->select_user(0);
    options.load();
    OpenUsers();
    EXPECT_EQ(Lua("result = #edit_user('Anna')"), 0);
    Lua("users_back()");
    Close();
    CloseOptions();
    EXPECT_EQ(profiles::user_name(0), "Anna");
    EXPECT_EQ(profiles::user_name(1), "Bob");

    // Deleting the current player brings the next current player's options.
    OpenUsers();
    scripted.script->DoLuaString("delete_user()");
    ASSERT_EQ(profiles::current_user_name(), "Bob");
    EXPECT_FLOAT_EQ(options.music_level, 0.9f);
}

TEST_F(Users, ARefusedNameIsAnsweredWithItsReasonAndChangesNothing) {
    Players(2, 0);
    OpenUsers();
    auto answer = [this](const std::string& call) {
        scripted.script->DoLuaString(("answer = " + call).c_str());
        return std::string(scripted.script->GetGlobalString("answer").CStr());
    };
    // Without a string table a text is its own label.
    EXPECT_EQ(answer("new_user('  ')"), "name_req_empty");
    EXPECT_EQ(answer("new_user(' P1 ')"), "name_req_taken");
    EXPECT_EQ(answer("new_user('" + std::string(profiles::kMaxNameLength + 1, 'z') + "')"),
              "name_req_too_long");
    EXPECT_EQ(answer("edit_user('')"), "name_req_empty");
    EXPECT_EQ(answer("edit_user('p1')"), "name_req_taken");
    EXPECT_EQ(profiles::num_users(), 2);
    EXPECT_EQ(profiles::user_name(0), "p0");
    EXPECT_EQ(answer("edit_user('p0')"), "");
    EXPECT_EQ(answer("new_user('  Cleo ')"), "");
    EXPECT_EQ(profiles::user_name(2), "Cleo");
}

TEST_F(Users, ConfirmingLoadsThePlayersOptions) {
    Players(2, 0);
    world.players->select_user(1);
    profiles::set_user_int("mute", 1);
    world.players->select_user(0);
    win_users* users = OpenUsers();
    Row(users, 1)->RunCommand();
    scripted.script->DoLuaString("lb_ok()");
    EXPECT_EQ(profiles::current_user(), 1);
    EXPECT_TRUE(game_options::get().mute);
    Close();
    EXPECT_EQ(Lua("result = (new_user == nil and get_selected_name == nil) and 1 or 0"), 1);
}

// The player current as the window opened, as stored for the next start (-2: none stored).
int StoredCurrent() {
    KS50::TPrefsDB stored(true);
    return stored.GetInt(profiles::kCurrentUserKey, -2, KS50::TPrefsDB::kGlobals);
}

// Back undoes the rows' choices: the player current as the window opened is current again,
// stored, with that player's options, whichever rows were pressed in between.
TEST_F(Users, BackReturnsToThePlayerCurrentAsTheWindowOpened) {
    Players(3, 1);
    profiles::set_user_int("mute", 1);
    world.players->select_user(2);
    profiles::set_user_int("mute", 0);
    world.players->select_user(1);
    game_options::get().load();
    win_users* users = OpenUsers(true);
    auto* combo = static_cast<win_combobox*>(users->list());
    combo->opener()->RunCommand();
    Row(users, 2)->RunCommand();
    ASSERT_EQ(profiles::current_user(), 2);
    ASSERT_FALSE(game_options::get().mute);
    combo->opener()->RunCommand();
    Row(users, 0)->RunCommand();
    ASSERT_EQ(StoredCurrent(), 0);
    scripted.script->DoLuaString("users_back()");
    EXPECT_EQ(profiles::current_user(), 1);
    EXPECT_EQ(StoredCurrent(), 1);
    EXPECT_TRUE(game_options::get().mute);
}

// What New, Rename and Delete did stays done: Back follows a rename of the player it returns
// to, returns to a player New made, and stays with the player a delete of that player made
// current; a delete of another moves the players' indexes, not the player Back returns to.
TEST_F(Users, BackKeepsWhatTheButtonsDid) {
    struct step_case {
        const char* what;
        int players;
        int current;
        // Run in the window; "row N" presses row N.
        std::vector<std::string> steps;
        std::vector<std::string> names_after;
        std::string current_after;
    };
    const step_case cases[] = {
        {"the opening player renamed",
         3,
         0,
         {"edit_user('Ann')", "row 2"},
         {"Ann", "p1", "p2"},
         "Ann"},
        {"another player renamed", 3, 0, {"row 1", "edit_user('Bob')"}, {"p0", "Bob", "p2"}, "p0"},
        {"a new player", 2, 0, {"new_user('Dana')", "row 1"}, {"p0", "p1", "Dana"}, "Dana"},
        {"the opening player deleted", 3, 1, {"delete_user()", "row 1"}, {"p0", "p2"}, "p0"},
        {"a player before it deleted",
         4,
         3,
         {"row 1", "delete_user()", "row 0"},
         {"p0", "p2", "p3"},
         "p3"},
        {"every player deleted", 1, 0, {"delete_user()"}, {}, ""},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        Players(c.players, c.current);
        win_users* users = OpenUsers();
        for (const std::string& step : c.steps) {
            if (step.rfind("row ", 0) == 0) {
                Row(users, std::stoi(step.substr(4)))->RunCommand();
            } else {
                scripted.script->DoLuaString(step.c_str());
            }
        }
        scripted.script->DoLuaString("users_back()");
        std::vector<std::string> names;
        for (int i = 0; i < profiles::num_users(); ++i) {
            names.push_back(profiles::user_name(i).CStr());
        }
        EXPECT_EQ(names, c.names_after);
        EXPECT_EQ(profiles::current_user_name().CStr(), c.current_after);
        EXPECT_EQ(StoredCurrent(), profiles::current_user());
        Close();
        for (int i = profiles::num_users() - 1; i >= 0; --i) {
            world.players->delete_user(i);
        }
    }
}

// The storage fault switch chooses its file layer as the players' file opens: armed before.
struct ArmedStorage {
    ArmedStorage() { KS50::SetStorageFault("full:1000000000"); }
    ~ArmedStorage() {
        refused_saves_clear();
        KS50::SetStorageFault("");
    }
};
struct UsersRefused : ArmedStorage, Users {
    // New with that name on a disk that refuses it once, then the notice's Try again, which
    // makes the player.
    void NewPlayerMadeByTryAgain(const char* name) {
        KS50::SetStorageFault("refuse:1");
        scripted.script->DoLuaString((std::string("new_user('") + name + "')").c_str());
        ASSERT_TRUE(refused_save_waiting()) << "not told";
        refused_save_take().retry();
        ASSERT_EQ(profiles::current_user_name(), name);
    }
};

// A new player the disk refused, made by the notice's Try again: as the window is drawn again it
// lists the players as stored, the new one current. A rename refused stands at once, as the game
// goes on with it, and Try again stores it as shown.
TEST_F(UsersRefused, TheListShowsThePlayersTryAgainStored) {
    Players(2, 0);
    win_users* users = OpenUsers();
    // The rows as the refusal leaves them, and once Try again has stored the change.
    struct change {
        const char* call;
        std::vector<std::string> refused;
        std::vector<std::string> stored;
    };
    const change changes[] = {
        {"new_user('Cleo')", {"p0", "p1", "-", "-", "-"}, {"p0", "p1", "Cleo", "-", "-"}},
        {"edit_user('Zed')", {"p0", "p1", "Zed", "-", "-"}, {"p0", "p1", "Zed", "-", "-"}},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.call);
        KS50::SetStorageFault("refuse:1");
        scripted.script->DoLuaString(c.call);
        ASSERT_TRUE(refused_save_waiting()) << "not told";
        EXPECT_EQ(Labels(users), c.refused);
        // The notice over the window, answered with Try again.
        Open<KS50::TWindow>("Window{ name = 'notice', w = 10, h = 10 }()", "notice");
        refused_save_take().retry();
        Close();
        users->Draw();
        EXPECT_EQ(Labels(users), c.stored);
        EXPECT_EQ(Lit(users), std::vector<int>{2});
        EXPECT_EQ(Selected(), c.stored[2]);
    }
}

// A new player stored by Try again starts with the options in effect, though the name box is
// then left with Back and never sees the name again: they are kept in the player's own commit.
TEST_F(UsersRefused, ANewPlayerStoredByTryAgainKeepsTheOptionsInEffect) {
    Players(1, 0);
    game_options& options = game_options::get();
    options.mute = true;
    options.music_level = 0.5f;
    ASSERT_TRUE(options.save());
    OpenUsers();
    NewPlayerMadeByTryAgain("Cleo");
    if (HasFatalFailure()) {
        return;
    }
    Close();
    // As the next start finds it.
    KS50::TPrefsDB stored(true);
    ASSERT_EQ(stored.GetString(profiles::kNameKey, "", 1), "Cleo");
    EXPECT_EQ(stored.GetInt("mute", -1, 1), 1);
    EXPECT_EQ(stored.GetInt("musiclevel", -1, 1), 500);
}

// Back's return to the first player is a choice of player like any other: refused by the disk,
// it stands in the game, waits to be told, and its Try again stores it.
TEST_F(UsersRefused, BackOnARefusingDiskIsToldAndTryAgainStoresIt) {
    Players(2, 0);
    win_users* users = OpenUsers();
    Row(users, 1)->RunCommand();
    ASSERT_EQ(StoredCurrent(), 1);
    KS50::SetStorageFault("refuse:1");
    scripted.script->DoLuaString("users_back()");
    EXPECT_EQ(profiles::current_user(), 0);
    ASSERT_TRUE(refused_save_waiting()) << "not told";
    EXPECT_EQ(StoredCurrent(), 1);
    refused_save_take().retry();
    EXPECT_FALSE(refused_save_waiting());
    EXPECT_EQ(StoredCurrent(), 0);
}

// The name the disk refused belongs to the window that asked: once Try again made the player,
// another window given the same name answers that it is taken, not that it was made.
TEST_F(UsersRefused, ARefusedNameIsNotTakenAsMadeByTheNextWindow) {
    Players(1, 0);
    OpenUsers();
    NewPlayerMadeByTryAgain("Cleo");
    if (HasFatalFailure()) {
        return;
    }
    Close();
    OpenUsers();
    scripted.script->DoLuaString("answer = new_user('Cleo')");
    EXPECT_STREQ(scripted.script->GetGlobalString("answer").CStr(), "name_req_taken");
    EXPECT_EQ(profiles::num_users(), 2);
}

}  // namespace
