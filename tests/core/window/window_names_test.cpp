// What a script's window names reach: never an unnamed window, never a part a control made for
// itself, and no part of a control destroyed without the control.
#include <gtest/gtest.h>

#include <string>

#include "core/window/button.h"
#include "core/window/image_control.h"
#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

class WindowNames : public ::testing::Test {
protected:
    WindowNames() {
        for (const char* name : {"off.png", "on.png", "hot.png", "other.png"}) {
            dialog.Picture(name, 40, 20);
        }
    }
    // Runs the Lua and lets the condemned windows go, as the next frame would.
    void Run(const std::string& lua) {
        dialog.Run(lua);
        dialog.manager.FlushPendingDestroys();
    }
    TControlDialog dialog;
};

TEST_F(WindowNames, NoWindowAnswersToTheEmptyName) {
    Run("Window{ w = 10, h = 10, Window{ w = 5, h = 5 } }()");
    TWindow* unnamed = *dialog.dialog->GetChildren().begin();
    ASSERT_TRUE(unnamed->GetName().IsEmpty());
    EXPECT_EQ(unnamed->FindChild("", -1), nullptr);
    EXPECT_EQ(dialog.dialog->FindChild("", -1), nullptr);
    EXPECT_EQ(dialog.dialog->FindNamed(""), nullptr);
    Run("DestroyWindow() DestroyWindow('') SetPosition('', 7, 7) r = GetLabel('')");
    EXPECT_EQ(dialog.dialog->GetChildren().GetCount(), 1);
    EXPECT_EQ(unnamed->GetRect().left, 0);
    EXPECT_EQ(dialog.Global("r"), "_is_not_found");
}

TEST_F(WindowNames, AButtonsLooksAreItsOwnAndAScriptsNameReachesItsOwnWindow) {
    Run("Button{ name = 'go', graphics = { 'off.png', 'on.png', 'hot.png' } }()\n"
        "Bitmap{ name = 'image0', x = 50 }()\n"
        "SetBitmap('image0', 'other.png', 1) loaded = tostring(ImageLoaded('image1'))");
    TButton* button = CastToButton(dialog.Find("go"));
    ASSERT_NE(button, nullptr);
    TImage* look = CastToImage(button->FindChild("image0", 1));
    ASSERT_NE(look, nullptr);  // native code still finds a control's parts
    EXPECT_NE(look->GetTexture()->GetName(), "other.png");
    TImage* own = CastToImage(dialog.dialog->FindChild("image0", 1));
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->GetTexture(), nullptr);
    EXPECT_EQ(own->GetTexture()->GetName(), "other.png");
    EXPECT_EQ(dialog.Global("loaded"), "false");

    Run("DestroyWindow('image1') DestroyWindow('image0') DestroyWindow('image0')");
    EXPECT_EQ(dialog.dialog->FindChild("image0", 1), nullptr);
    EXPECT_EQ(button->FindChild("image1", 1)->GetParent(), button);
    EXPECT_EQ(button->FindChild("image0", 1), look);
}

TEST_F(WindowNames, APartAControlHoldsGoesOnlyWithTheControl) {
    Run("Window{ name = 'list', w = 100, h = 100,\n"
        "  Window{ name = 'rows', Button{ name = 'row0' }, Button{ name = 'row1' } },\n"
        "  Window{ name = 'spare' } }()");
    TWindow* list = dialog.Find("list");
    TWindow* row = dialog.Find("row0");
    ASSERT_NE(row, nullptr);
    row->SetPartOf(list, TPart::kHeld);
    // Found by its name as ever, and its siblings go as ever; it stays, and so does the
    // window holding it.
    Run("SetPosition('row0', 3, 4) DestroyWindow('row1') DestroyWindow('row0') "
        "DestroyWindow('rows') DestroyWindow('spare')");
    EXPECT_EQ(row->GetRect().left, 3);
    EXPECT_EQ(dialog.Find("row1"), nullptr);
    EXPECT_EQ(dialog.Find("spare"), nullptr);
    EXPECT_EQ(dialog.Find("row0"), row);
    EXPECT_EQ(dialog.Find("rows"), row->GetParent());
    EXPECT_NE(dialog.log.Text().find("DestroyWindow: rows is or holds a part of the TWindow list"),
              std::string::npos)
        << dialog.log.Text();

    // The control goes, and its parts with it.
    Run("DestroyWindow('list')");
    EXPECT_EQ(dialog.Find("list"), nullptr);
    EXPECT_EQ(dialog.Find("row0"), nullptr);
}

}  // namespace
}  // namespace KS50
