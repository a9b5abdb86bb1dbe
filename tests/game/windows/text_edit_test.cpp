// The game's text field under the type name "TextEdit": the initial text cleared by the first
// key or click, key sounds for accepted characters only, and the window shown while the field
// holds text.
#include "game/windows/text_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/input/key_names.h"
#include "core/sound/sound.h"
#include "core/window/button.h"
#include "tests/core/window/controls_fixture.h"
#include "tests/game/support/sound_world.h"

namespace {

using KS50::TCodePoint;

struct TextEditWorld : ::testing::Test {
    TextEditWorld() {
        audio.loader = &dialog.assets;
        dialog.manager.RegisterWindowType(text_edit::kTypeName, text_edit::ClassId());
    }
    // The fields hold their last key sounds: they go before the sound manager.
    ~TextEditWorld() override { dialog.manager.Shutdown(); }
    text_edit* Make(const std::string& attributes) {
        dialog.Run("TextEdit{ name = 'field', w = 300, h = 30, length = 5, " + attributes + " }()");
        return dialog.Find<text_edit>("field");
    }
    static bool Char(text_edit* field, TCodePoint c) { return field->OnChar(KS50::TString(c)); }

    KS50::test::TControlDialog dialog;
    game_test::sound_world audio;
};

TEST_F(TextEditWorld, TakesTheFrameworkTypeName) {
    text_edit* field = Make("");
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->GetClassName(), "text_edit");
    EXPECT_TRUE(field->IsKindOf(KS50::TTextEdit::ClassId()));
    EXPECT_TRUE(field->cleared);  // nothing to clear without "clear_initial"
    EXPECT_TRUE(Char(field, 'a'));
    EXPECT_EQ(field->GetText(), "a");
}

TEST_F(TextEditWorld, TheFirstKeyOrClickClearsTheInitialText) {
    struct Case {
        const char* what;
        std::function<void(text_edit*)> act;
        const char* text;
    };
    const Case cases[] = {
        {"a character replaces it", [](text_edit* f) { Char(f, 'x'); }, "x"},
        {"a click only empties it",
         [](text_edit* f) {
             f->OnMouseUp({3, 3});
         },
         ""},
        {"Backspace empties it", [](text_edit* f) { Char(f, 8); }, ""},
        {"a cursor key empties it", [](text_edit* f) { f->OnKeyDown(KS50::kKeyLeft, 0); }, ""},
        {"Enter empties it", [](text_edit* f) { Char(f, 13); }, ""},
    };
    for (const Case& c : cases) {
        dialog.Run("DestroyWindow('field')");
        dialog.manager.FlushPendingDestroys();
        text_edit* field = Make("clear_initial = true, label = 'Name'");
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->cleared);
        c.act(field);
        EXPECT_TRUE(field->cleared) << c.what;
        EXPECT_EQ(field->GetText(), c.text) << c.what;
        EXPECT_EQ(field->GetCursor(), field->GetText().Length()) << c.what;
        // Afterwards the field edits as any other.
        EXPECT_TRUE(Char(field, 'b')) << c.what;
        EXPECT_TRUE(Char(field, 8)) << c.what;
        EXPECT_EQ(field->GetText(), c.text) << c.what;
    }
}

TEST_F(TextEditWorld, KeySoundsPlayForAcceptedCharactersOnly) {
    for (int i = 1; i <= 3; ++i) {
        dialog.files.Write("sounds/key" + std::to_string(i) + ".ogg",
                           game_test::sound_world::tone());
    }
    text_edit* field = Make("sound_file = 'sounds/key', max_sounds = 3");
    ASSERT_NE(field, nullptr);
    size_t played = 0;
    for (TCodePoint c : {'a', 'b', 'c', 'd', 'e'}) {
        ASSERT_TRUE(Char(field, c));
        ASSERT_NE(field->last_sound, nullptr);
        const std::string name = field->last_sound->GetFileName().CStr();
        EXPECT_TRUE(name == "sounds/key1.ogg" || name == "sounds/key2.ogg" ||
                    name == "sounds/key3.ogg")
            << name;
        EXPECT_EQ(audio.voices(), ++played);
    }
    EXPECT_FALSE(Char(field, 'f'));  // at the length limit: refused, silent
    EXPECT_TRUE(Char(field, 8));     // Backspace is no typed character
    EXPECT_EQ(audio.voices(), played);

    // Numbered files that do not exist play nothing and break nothing.
    dialog.Run("DestroyWindow('field')");
    dialog.manager.FlushPendingDestroys();
    field = Make("sound_file = 'sounds/none', max_sounds = 2");
    EXPECT_TRUE(Char(field, 'a'));
    EXPECT_EQ(field->last_sound, nullptr);
}

TEST_F(TextEditWorld, TheEnableWindowShowsWhileTheFieldHoldsText) {
    dialog.Run("Button{ name = 'ok', w = 40, h = 20 }()");
    KS50::TWindow* ok = dialog.Find("ok");
    text_edit* field = Make("enable_window = 'ok'");
    ASSERT_NE(ok, nullptr);
    const auto shown = [&] { return ok->HasFlags(KS50::kWindowVisible); };
    EXPECT_FALSE(Char(field, 8));  // Backspace at the start changes nothing
    EXPECT_TRUE(shown());
    EXPECT_TRUE(Char(field, 'a'));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(Char(field, 'b'));
    EXPECT_TRUE(Char(field, 8));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(Char(field, 8));  // the last character goes
    EXPECT_FALSE(shown());
    EXPECT_TRUE(Char(field, 'c'));
    EXPECT_TRUE(shown());

    // A field outside any dialog has no window to switch: it edits on.
    text_edit loose;
    loose.enable_window = "ok";
    loose.SetText("x");
    EXPECT_TRUE(loose.FilterEdit(KS50::TTextEdit::kEditMove, 8));
}

}  // namespace
