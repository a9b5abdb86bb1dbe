// The demo game's dialog scripts (assets/windows/) build their windows with this issue's types:
// each file opened as the game opens it, its main window of the right class, and the children
// the classes look for where the scripts put them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/files/file_index.h"
#include "core/input/event.h"
#include "core/text/text_graphic.h"
#include "core/window/image_control.h"
#include "core/window/modal_window.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "game/flow/game_options.h"
#include "game/flow/profiles.h"
#include "game/windows/win_listbox.h"
#include "game/windows/win_options.h"
#include "game/windows/win_pause.h"
#include "game/windows/win_requester.h"
#include "game/windows/win_users.h"
#include "tests/core/prefs/temp_folder.h"
#include "tests/game/flow/profile_world.h"
#include "tests/game/windows/dialog_world.h"

namespace {

struct DialogScripts : ::testing::Test, dialog_test::DialogWorld {
    DialogScripts() {
        KS50::ClearFileIndex();
        KS50::TFileSystemRoots roots;
        roots.working = roots.assets = test_flow::assets_folder().c_str();
        roots.user = user.Path().c_str();
        KS50::SetFileSystemRoots(roots);
        KS50::IndexFolder(test_flow::assets_folder().c_str(), "");
    }
    ~DialogScripts() override {
        scripted.manager.Shutdown();
        game_options::get() = game_options();
        profiles::clear();
    }
    // The file read into a new modal window, as the menu and the board read them.
    KS50::TWindow* Read(const char* file, const char* window) {
        auto* modal = new KS50::TModalWindow;
        scripted.manager.PushModal(modal);
        scripted.manager.CreateWindowsFromFile(modal, file);
        return modal->FindChild(window, -1);
    }

    KS50::test::TTempFolder user;
};

TEST_F(DialogScripts, EachDialogBuildsItsWindowWithTheNamedChildren) {
    struct dialog_case {
        const char* file;
        const char* window;
        KS50::TWindowClassId kind;
        const char* children[5];
    };
    const dialog_case cases[] = {
        {"windows/users/users.lua",
         "users_window",
         win_users::ClassId(),
         {"listbox_heart", "listbox_button4", "users_new", "listbox_ok", "users_delete"}},
        {"windows/requester/name_req.lua",
         "name_req_window",
         win_req_edit::ClassId(),
         {"requester_title", "name_edit", "button1", "button2", nullptr}},
        {"windows/options/options.lua",
         "options_window",
         win_options::ClassId(),
         {"options_fullscreen", "options_mute", "options_custom_cursor", "sound_slide",
          "music_slide"}},
        {"windows/pause/pause.lua",
         "pause_window",
         win_pause::ClassId(),
         {"pause_resume", "pause_options", "pause_menu", "pause_quit", "requester_title"}},
        {"windows/game/game_req.lua",
         "game_req_window",
         win_requester::ClassId(),
         {"requester_title", "requester_body", "button1", nullptr, nullptr}},
        // The main menu's question before quitting, on the resizable frame.
        {"windows/requester/quit_verify.lua",
         "quit_verify_window",
         win_requester::ClassId(),
         {"requester_title", "quit_verify_yes", "quit_verify_no", "quit_verify_frame", nullptr}},
        {"windows/game/game_req_tutorial.lua",
         "game_req_tutorial_window",
         win_req_tutorial::ClassId(),
         {"requester_title", "requester_body", "button1", nullptr, nullptr}},
    };
    scripted.script->DoLuaString("gDialogTable = { title = 'A title', body = 'A body' }");
    for (const dialog_case& c : cases) {
        SCOPED_TRACE(c.file);
        KS50::TWindow* window = Read(c.file, c.window);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsKindOf(c.kind));
        for (const char* child : c.children) {
            if (child != nullptr) {
                EXPECT_NE(window->FindChild(child, -1), nullptr) << child;
            }
        }
    }
    auto* options = static_cast<win_options*>(scripted.screen->FindChild("options_window", -1));
    EXPECT_TRUE(options->FindChild("sound_slide", -1)->IsKindOf(win_slide::ClassId()));
    auto* users = static_cast<win_users*>(scripted.screen->FindChild("users_window", -1));
    EXPECT_EQ(users->list()->row_count(), 5);
    auto* title = static_cast<KS50::TText*>(
        scripted.screen->FindChild("game_req_window", -1)->FindChild("requester_title", -1));
    EXPECT_STREQ(title->GetText().CStr(), "A title");
}

// A text shows whole: every line within its window's width, all lines within its height.
bool TextFits(KS50::TWindow* window) {
    KS50::TText* text = KS50::CastToText(window);
    const KS50::TTextGraphic* graphic = text != nullptr ? text->GetGraphic() : nullptr;
    if (graphic == nullptr) {
        return false;
    }
    const KS50::TRect lines = graphic->GetExtents(1.0f);
    return lines.left >= 0 && lines.right <= window->GetWidth() &&
           graphic->GetTotalHeight() <= window->GetHeight();
}

bool Inside(const KS50::TRect& inner, const KS50::TRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Where a box shows: a picture at its own size from the window's corner (the window's size
// does not stretch it), a frame (no picture) over the whole window.
KS50::TRect Drawn(KS50::TWindow* box, const char* picture) {
    KS50::TRect drawn = box->GetScreenRect();
    if (picture == nullptr) {
        return drawn;
    }
    // A PNG file's size stands big-endian in its header's first chunk, from byte 16.
    std::ifstream file(test_flow::assets_folder() + "/" + picture, std::ios::binary);
    unsigned char header[24] = {};
    EXPECT_TRUE(file.read(reinterpret_cast<char*>(header), sizeof header)) << picture;
    const auto number = [&header](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    const int width = number(16);
    const int height = number(20);
    drawn.right = drawn.left + width;
    drawn.bottom = drawn.top + height;
    return drawn;
}

std::string Text(const KS50::TRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Every requester and notice, with the longest texts the game gives them: its box (the
// background picture or frame, as drawn) is centred on the 1024 x 768 screen, its texts and
// buttons lie on the box, and each text shows whole in its own window.
TEST_F(DialogScripts, RequestersAndNoticesHoldTheirTextsAndButtonsOnACentredBox) {
    const std::string damaged =
        "The file that keeps the players and their progress could not be read. It was set "
        "aside as /home/player/.local/share/quennary/players.db.damaged-20261215-041700 and a new "
        "one was started. Players read back from it: 12. Players "
        "that could not be read: 3.";
    const std::string unsaved =
        "Your progress could not be saved: the disk is full (no space left on the device). Free "
        "some space or fix the data folder, then try again, or leave unsaved: your last saved "
        "progress is kept as it was, and what you did since is lost.";
    struct requester_case {
        const char* file;
        const char* setup;  // Lua run before the file
        const char* window;
        const char* box;
        const char* picture;  // the box's picture; none for the frame
        bool middle;          // centred from top to bottom as well
        const char* texts[4];
        const char* buttons[2];
    };
    const std::string notice_one =
        "gNotice = { modal = 'notice', title = \"#The players' file was damaged\", body = '#" +
        damaged + "' }";
    const std::string notice_two =
        "gNotice = { modal = 'notice', title = '#Progress not saved', body = '#" + unsaved +
        "', buttons = { { label = 'save_failed_retry_label' }, "
        "{ label = 'save_failed_continue_label' } } }";
    const std::string board =
        "gDialogTable = { title = 'A well', body = 'Somebody dropped a key into the well. It "
        "shines far down, out of reach.' }";
    const std::string name = "gNameRequest = { modal = 'name', title = 'name_req_new_title' }";
    const char* kBox = "windows/requester/req_bg.png";
    const requester_case cases[] = {
        {"windows/requester/notice_req.lua",
         notice_one.c_str(),
         "notice_window",
         "req_bg",
         "windows/requester/notice_bg.png",
         true,
         {"requester_title", "notice_body", nullptr, nullptr},
         {"button1", nullptr}},
        {"windows/requester/notice_req.lua",
         notice_two.c_str(),
         "notice_window",
         "req_bg",
         "windows/requester/notice_bg.png",
         true,
         {"requester_title", "notice_body", nullptr, nullptr},
         {"button1", "button2"}},
        {"windows/game/game_req.lua",
         board.c_str(),
         "game_req_window",
         "req_bg",
         kBox,
         true,
         {"requester_title", "requester_body", nullptr, nullptr},
         {"button1", nullptr}},
        {"windows/game/game_req_tutorial.lua",
         board.c_str(),
         "game_req_tutorial_window",
         "req_bg",
         kBox,
         false,
         {"requester_title", "requester_body", nullptr, nullptr},
         {"button1", nullptr}},
        {"windows/requester/name_req.lua",
         name.c_str(),
         "name_req_window",
         "req_bg",
         kBox,
         true,
         {"requester_title", "requester_reason", nullptr, nullptr},
         {"button1", "button2"}},
        {"windows/requester/quit_verify.lua",
         "",
         "quit_verify_window",
         "quit_verify_frame",
         nullptr,
         true,
         {"requester_title", "requester_body", nullptr, nullptr},
         {"quit_verify_yes", "quit_verify_no"}},
    };
    constexpr int kScreenWidth = 1024;
    constexpr int kScreenHeight = 768;
    for (const requester_case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.setup);
        scripted.script->DoLuaString(c.setup);
        KS50::TWindow* window = Read(c.file, c.window);
        ASSERT_NE(window, nullptr);
        KS50::TWindow* box = window->FindChild(c.box, -1);
        ASSERT_NE(box, nullptr);
        const KS50::TRect drawn = Drawn(box, c.picture);
        EXPECT_NEAR(drawn.left + drawn.right, kScreenWidth, 1) << Text(drawn);
        if (c.middle) {
            EXPECT_NEAR(drawn.top + drawn.bottom, kScreenHeight, 1) << Text(drawn);
        }
        EXPECT_TRUE(Inside(drawn, KS50::TRect(0, 0, kScreenWidth, kScreenHeight))) << Text(drawn);
        // A text shows whole in its own window; a button's text is its label.
        std::vector<std::pair<const char*, const char*>> parts;
        for (const char* name : c.texts) {
            parts.emplace_back(name, nullptr);
        }
        for (const char* name : c.buttons) {
            parts.emplace_back(name, "label");
        }
        for (const auto& [name, label] : parts) {
            KS50::TWindow* part = name != nullptr ? window->FindChild(name, -1) : nullptr;
            if (name == nullptr) {
                continue;
            }
            ASSERT_NE(part, nullptr) << name;
            EXPECT_TRUE(Inside(part->GetScreenRect(), drawn))
                << name << " at " << Text(part->GetScreenRect()) << " on " << Text(drawn);
            EXPECT_TRUE(TextFits(label != nullptr ? part->FindChild(label, -1) : part)) << name;
        }
    }
}

// The name requester's Escape, pressed as the player presses it while typing in the field:
// it does what Cancel does, closing the requester with Cancel's name as the answer, and the
// name typed goes nowhere.
TEST_F(DialogScripts, EscapeInTheNameRequesterCancelsIt) {
    // Opened as the players' window opens it.
    scripted.script->DoLuaString(
        "taken = '-' gNameRequest = { modal = 'name_req', title = 'name_req_new_title',"
        " name = 'Ann', confirm = function(name) taken = name end }"
        " PushModal('name_req') ReadFile('windows/requester/name_req.lua')");
    KS50::TModalWindow* modal = scripted.manager.GetTopModal();
    ASSERT_NE(modal->FindChild("name_req_window", -1), nullptr);
    // The requester puts the focus in its field.
    ASSERT_EQ(scripted.manager.GetFocus(), modal->FindChild("name_edit", -1));
    KS50::TEvent event;
    event.kind = KS50::kEventKeyDown;
    event.detail = 27;
    scripted.manager.HandleEvent(event);
    event.kind = KS50::kEventChar;
    scripted.manager.HandleEvent(event);
    scripted.manager.DispatchQueuedMessages();
    scripted.manager.FlushPendingDestroys();
    EXPECT_NE(scripted.manager.GetTopModal(), modal);  // closed
    EXPECT_STREQ(scripted.script->GetGlobalString("gReturnValue").CStr(), "button2");
    EXPECT_STREQ(scripted.script->GetGlobalString("taken").CStr(), "-");
}

}  // namespace
