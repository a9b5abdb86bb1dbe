// The game windows' common base: the operations on a named descendant and the class test
// every game window class shares, checked over start-up's registration table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/window/button.h"
#include "core/window/image_control.h"
#include "core/window/slider.h"
#include "core/window/text_control.h"
#include "core/window/video_window.h"
#include "game/windows/game_button.h"
#include "game/windows/game_entry.h"
#include "game/windows/win_base_fx.h"
#include "game/windows/win_game.h"
#include "game/windows/win_ipad_app.h"
#include "game/windows/win_main_menu.h"
#include "game/windows/win_theora_plus.h"
#include "game/windows/win_listbox.h"
#include "game/windows/win_options.h"
#include "game/windows/win_pause.h"
#include "tests/core/script/scratch_assets.h"
#include "tests/core/window/fake_platform_services.h"
#include "tests/core/window/scripted_screen.h"

namespace {

using KS50::TString;

// An effect window (a game window base) holding a frame with a text and an image, so names
// are found one level down; made by its script, as the text needs its initialisation.
struct ChildHelpers : ::testing::Test {
    // The type is registered and the script written before the script is loaded, since the script
    // names win_fx as a constructor. The lookups come last because the windows exist only once it
    // has run.
    ChildHelpers() {
        scripted.manager.RegisterWindowType(win_base_fx::kTypeName, win_base_fx::ClassId());
        assets.Write("windows/child.lua",
                     "win_fx{ name = 'holder', w = 300, h = 200,\n"
                     "  Window{ name = 'frame', w = 300, h = 200,\n"
                     "    Text{ name = 'label', w = 100, h = 20 },\n"
                     "    Bitmap{ name = 'picture', w = 10, h = 10 } } }()\n");
        scripted.manager.CreateWindowsFromFile(scripted.screen, "windows/child.lua");
        // The casts here and below are unchecked: they hold because the script makes holder with
        // win_fx, label with Text and picture with Bitmap. Changing a kind in the script means
        // changing the matching cast and member.
        window = static_cast<win_base*>(scripted.screen->FindChild("holder", -1));
        text = static_cast<KS50::TText*>(window->FindChild("label", -1));
        image = static_cast<KS50::TImage*>(window->FindChild("picture", -1));
    }
    // Shutdown runs in the destructor's body, while the platform, the assets and the screen are
    // all still alive; the members go only afterwards, in reverse order of declaration.
    ~ChildHelpers() override { scripted.manager.Shutdown(); }

    // Declared before the scripted screen, so it is built first and destroyed last.
    KS50::FakePlatformServices platform;
    KS50::test::TScratchAssets assets;
    KS50::test::TScriptedScreen scripted;
    // These three point into the window tree made by the script. The fixture never deletes them.
    win_base* window = nullptr;
    KS50::TText* text = nullptr;
    KS50::TImage* image = nullptr;
};

TEST_F(ChildHelpers, EnableAndShowChangeOnlyTheirBitOfAGrandchild) {
    // Both bits under test start set, so clearing them shows. The begin-group bit is set as a
    // bystander that neither call may disturb.
    const std::uint32_t before =
        image->GetFlags() | KS50::kWindowEnabled | KS50::kWindowVisible | KS50::kWindowBeginGroup;
    image->SetFlags(before);
    window->enable_child("picture", false);
    EXPECT_EQ(image->GetFlags(), before & ~KS50::kWindowEnabled);
    window->show_child("picture", false);
    // The enabled bit is still off from the call before, so both bits are missing here: hiding
    // must not enable the window again.
    EXPECT_EQ(image->GetFlags(), before & ~(KS50::kWindowEnabled | KS50::kWindowVisible));
    window->enable_child("picture", true);
    window->show_child("picture", true);
    // Comparing the whole word, not just the two bits, shows that setting them again restored the
    // rest exactly.
    EXPECT_EQ(image->GetFlags(), before);
    window->show_child("nobody", false);  // ignored
}

TEST_F(ChildHelpers, TextAndAlphaReachOnlyWindowsOfTheirKind) {
    // The label lies inside the frame, so the name has to be found below the window's direct
    // children.
    window->text_set_child("label", "hello");
    EXPECT_STREQ(text->GetText().CStr(), "hello");
    window->text_set_child("picture", "ignored");  // an image has no text
    window->text_set_child("frame", "ignored");
    window->alpha_set_child("picture", 0.25f);
    window->alpha_set_child("label", 0.5f);
    window->alpha_set_child("frame", 0.1f);  // a plain window has no alpha
    // The two alphas differ, so a value that reached the wrong window would show.
    EXPECT_FLOAT_EQ(image->GetAlpha(), 0.25f);
    EXPECT_FLOAT_EQ(text->GetAlpha(), 0.5f);
    EXPECT_EQ(window->find_child_as<KS50::TText>("label"), text);
    // The picture exists but is no text, so the typed lookup gives null instead of a wrongly cast
    // pointer.
    EXPECT_EQ(window->find_child_as<KS50::TText>("picture"), nullptr);
    EXPECT_EQ(window->find_child_as<KS50::TButton>("frame"), nullptr);
    // The same name is found when asked for as a plain window, so the null for a button above
    // comes from the kind and not from a failed search.
    EXPECT_EQ(window->find_child_as<KS50::TWindow>("frame")->GetName(), "frame");
}

// One expected row of the registration table. The type name is the one registered for scripts and
// the class name is what the object reports; they can differ, as win_fx and win_base_fx do.
struct class_case {
    const char* type_name;
    const char* class_name;
    KS50::TWindowClassId base;  // a class every object of the type also is
};

// Rows are matched to the registration table by position, so a type added there needs its row at
// the same place here, and a line in kDerived for each registered class it derives from.
TEST(GameWindowClasses, EachRegisteredTypeMakesItsClassWhichPassesItsBasesTests) {
    const class_case cases[] = {
        {"GameButton", "GameButton", KS50::TButton::ClassId()},
        {"GameButtonSlide", "GameButtonSlide", GameButton::ClassId()},
        {"win_fx", "win_base_fx", KS50::TWindow::ClassId()},
        {"win_main_menu", "win_main_menu", win_base_fx::ClassId()},
        {"win_game", "win_game", win_base_fx::ClassId()},
        {"win_theora_plus", "win_theora_plus", KS50::TVideoWindow::ClassId()},
        {"win_pause", "win_pause", win_base_fx::ClassId()},
        {"win_req_tutorial", "win_req_tutorial", win_pause::ClassId()},
        {"win_options", "win_options", win_base_fx::ClassId()},
        {"win_users", "win_users", win_base_fx::ClassId()},
        {"win_listbox", "win_listbox", KS50::TWindow::ClassId()},
        {"win_combobox", "win_combobox", win_listbox::ClassId()},
        {"win_requester", "win_requester", win_base_fx::ClassId()},
        {"win_req_edit", "win_req_edit", win_base_fx::ClassId()},
        {"win_slide", "win_slide", KS50::TSlider::ClassId()},
        {"win_ipad", "win_ipad", win_base_fx::ClassId()},
        {"win_ipad_glyphex", "win_ipad_glyphex", win_ipad_app::ClassId()},
        {"win_ipad_places", "win_ipad_places", win_ipad_app::ClassId()},
        {"win_ipad_progress", "win_ipad_progress", win_ipad_app::ClassId()},
    };
    // Fatal, because the loop below indexes the table by the rows' count and would read past the
    // end of a shorter one.
    ASSERT_EQ(game_window_types().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const game_window_type& type = game_window_types()[i];
        const class_case& expected = cases[i];
        EXPECT_STREQ(type.type_name, expected.type_name);
        // Each object is made on its own, with no parent or script, and is deleted at the end of
        // its turn.
        std::unique_ptr<KS50::TWindow> made(KS50::CreateWindowFromClassId(type.class_id));
        ASSERT_NE(made, nullptr) << expected.type_name;
        EXPECT_STREQ(made->GetClassName(), expected.class_name);
        EXPECT_TRUE(made->IsKindOf(type.class_id)) << expected.type_name;
        EXPECT_TRUE(made->IsA(type.class_id)) << expected.type_name;
        // This also covers bases that are not in the table, such as TButton or win_ipad_app, which
        // the pairs below cannot reach.
        EXPECT_TRUE(made->IsKindOf(expected.base)) << expected.type_name;
        EXPECT_TRUE(made->IsKindOf(KS50::TWindow::ClassId())) << expected.type_name;
        // Among the registered classes, one accepts another's id only when derived from it.
        for (const game_window_type& other : game_window_types()) {
            // The key reads "made>asked" in type names, so win_req_tutorial asked for win_pause's
            // id gives "win_req_tutorial>win_pause".
            const std::string pair = std::string(type.type_name) + ">" + other.type_name;
            // Indirect bases are listed too: win_req_tutorial appears under both win_pause and
            // win_fx. The three win_ipad_ types appear under win_fx but not under win_ipad, which
            // is not their base.
            static const char* const kDerived[] = {"GameButtonSlide>GameButton",
                                                   "win_main_menu>win_fx",
                                                   "win_game>win_fx",
                                                   "win_pause>win_fx",
                                                   "win_req_tutorial>win_fx",
                                                   "win_req_tutorial>win_pause",
                                                   "win_options>win_fx",
                                                   "win_users>win_fx",
                                                   "win_combobox>win_listbox",
                                                   "win_requester>win_fx",
                                                   "win_req_edit>win_fx",
                                                   "win_ipad>win_fx",
                                                   "win_ipad_glyphex>win_fx",
                                                   "win_ipad_places>win_fx",
                                                   "win_ipad_progress>win_fx"};
            // A class also accepts its own id. Comparing addresses works because both references
            // point into the same table.
            const bool derived =
                &other == &type ||
                std::find(std::begin(kDerived), std::end(kDerived), pair) != std::end(kDerived);
            // Checked for equality, so an unexpected relation fails as well as a missing one: of
            // the 19 x 19 pairs, 19 are a class with itself, 15 are listed, and the rest must be
            // refused.
            EXPECT_EQ(made->IsKindOf(other.class_id), derived) << pair;
        }
    }
    // The ids differ, though several creators have the same shape.
    for (std::size_t i = 0; i < game_window_types().size(); ++i) {
        // Starting at i + 1 compares each pair once and never an entry with itself.
        for (std::size_t j = i + 1; j < game_window_types().size(); ++j) {
            EXPECT_NE(game_window_types()[i].class_id, game_window_types()[j].class_id);
        }
    }
}

}  // namespace
