/*
 * Drives the editable text field by handing characters and keys straight to its handlers, then
 * compares the text it holds, the text it shows, the messages it posts and where the focus goes.
 * The fields are built from window descriptions under a type name the fixture registers, so that a
 * subclass can record each question put to the edit filter. Held and shown text are read
 * separately, since stars or a cursor mark can make them differ.
 */
#include "core/window/text_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/input/key_names.h"
#include "tests/core/window/controls_fixture.h"

namespace KS50 {
namespace {

using test::TControlDialog;

// A field that notes what its filter is asked, as the game's own fields hook it.
class TNotingField : public TTextEdit {
public:
    static void* Create() { return new TNotingField; }
    // Notes the kind, then leaves the answer to the base class, so the field behaves as it would
    // without the recording.
    bool FilterEdit(int kind, TCodePoint character) override {
        asked.push_back(kind);
        return TTextEdit::FilterEdit(kind, character);
    }
    // Grows with each question, so tests clear it just before the step they look at.
    std::vector<int> asked;
};

class TextFields : public ::testing::Test {
protected:
    // Must come before any Make, whose descriptions use this type name.
    TextFields() { dialog.manager.RegisterWindowType("NotingField", &TNotingField::Create); }
    TNotingField* Make(const char* name, const std::string& attributes) {
        // Empty attributes leave a trailing comma in the table, which Lua accepts.
        dialog.Run(std::string("NotingField{ name = '") + name + "', w = 300, h = 30, " +
                   attributes + " }()");
        // The cast is unchecked; it holds because the window of that name was just built as a
        // NotingField.
        return static_cast<TNotingField*>(dialog.Find(name));
    }
    static bool Char(TTextEdit* field, TCodePoint c) { return field->OnChar(TString(c)); }
    TControlDialog dialog;
};

// With length 3 and 'ab' in place, 'c' still fits. 'd' is first asked about as an insert, then
// reported as refused, and the text stays "abc". The single "7 name" belongs to 'c': neither the
// label nor the refused 'd' posts anything.
TEST_F(TextFields, RefusedEditsAreToldAsKindFiveAndPostNothing) {
    dialog.Listen();
    TNotingField* field = Make("name", "length = 3, label = 'ab'");
    EXPECT_EQ(field->GetText(), "ab");  // the label is the text, never translated
    EXPECT_TRUE(Char(field, 'c'));
    field->asked.clear();
    EXPECT_FALSE(Char(field, 'd'));
    EXPECT_EQ(field->asked, (std::vector<int>{TTextEdit::kEditInsert, TTextEdit::kEditRefused}));
    EXPECT_EQ(field->GetText(), "abc");
    EXPECT_EQ(dialog.Heard(), "7 name");

    field->asked.clear();
    EXPECT_TRUE(field->OnKeyDown(kKeyDelete, 0));  // at the end: refused, still handled
    EXPECT_FALSE(field->OnKeyDown(kKeyEnter, 0));  // goes on to the dialog
    // One entry for two keys: Delete was refused without another question first, and Enter never
    // reached the filter.
    EXPECT_EQ(field->asked, (std::vector<int>{TTextEdit::kEditRefused}));
    field->SetText(TString());
    field->asked.clear();
    EXPECT_FALSE(Char(field, 8));  // Backspace at the start
    EXPECT_EQ(field->asked, (std::vector<int>{TTextEdit::kEditRefused}));
    EXPECT_EQ(dialog.Heard(), "");
}

// An ignored '#' and the control code 1 count as handled and post a message though the text stays
// the same. Codes 27 and 13, and 0xE9 with utf8 off, are not handled and post nothing.
TEST_F(TextFields, CharacterRulesOfTheField) {
    dialog.Listen();
    TNotingField* field = Make("name", "ignore = '#', utf8 = false");
    struct Case {
        TCodePoint c;
        bool handled;
        const char* text;
        const char* heard;
    } cases[] = {
        {'a', true, "a", "7 name"},  {'#', true, "a", "7 name"}, {1, true, "a", "7 name"},
        {27, false, "a", ""},        {0xE9, false, "a", ""},     {13, false, "a", ""},
        {'<', true, "a<", "7 name"},
    };
    // The rows share one field and build on each other: the last expects "a<" because the 'a' of
    // the first is still there.
    for (const Case& c : cases) {
        EXPECT_EQ(Char(field, c.c), c.handled) << int(c.c);
        EXPECT_EQ(field->GetText(), c.text) << int(c.c);
        EXPECT_EQ(dialog.Heard(), c.heard) << int(c.c);
    }
    // A password field shows stars only.
    TNotingField* secret = Make("secret", "password = true");
    EXPECT_TRUE(Char(secret, 'x'));
    EXPECT_TRUE(Char(secret, '<'));
    EXPECT_EQ(secret->GetText(), "x<");
    // The qualified call reads the shown text, one star for each character, where the field's own
    // GetText gives what was typed.
    EXPECT_EQ(secret->TText::GetText(), "**");
}

TEST_F(TextFields, TabMovesToTheNextActiveFieldOfTheGroup) {
    TNotingField* first = Make("first", "");
    TNotingField* second = Make("second", "");
    TNotingField* third = Make("third", "");
    ASSERT_NE(first->GetEditGroup(), nullptr);
    EXPECT_EQ(first->GetEditGroup(), third->GetEditGroup());
    EXPECT_EQ(first->GetEditGroup()->size(), 3u);
    // Disabled, the second field stays in the group but Tab passes over it: from first to third,
    // then round to first again.
    second->SetFlags(second->GetFlags() & ~kWindowEnabled);
    dialog.manager.SetFocus(first);
    // Tab counts as not handled even though it moves the focus.
    EXPECT_FALSE(Char(first, 9));
    EXPECT_EQ(dialog.manager.GetFocus(), third);
    EXPECT_FALSE(Char(third, 9));
    EXPECT_EQ(dialog.manager.GetFocus(), first);

    // Fields of another dialog form a group of their own; a field alone keeps the focus.
    auto* other = new TModalWindow;
    // Once pushed, this dialog becomes the parent of the fields built next.
    dialog.manager.PushModal(other);
    TNotingField* alone = Make("alone", "");
    EXPECT_EQ(alone->GetParent(), other);
    EXPECT_EQ(alone->GetEditGroup()->size(), 1u);
    dialog.manager.SetFocus(alone);
    Char(alone, 9);
    EXPECT_EQ(dialog.manager.GetFocus(), alone);
    // Leaving: a destroyed field leaves its group.
    dialog.manager.PopModal();
    dialog.manager.FlushPendingDestroys();
    EXPECT_EQ(first->GetEditGroup()->size(), 3u);
    dialog.Run("DestroyWindow('second')");
    dialog.manager.FlushPendingDestroys();
    // Being disabled kept the second field in the group; only its destruction takes it out.
    EXPECT_EQ(first->GetEditGroup()->size(), 2u);
}

TEST_F(TextFields, TheCursorBlinksOnlyInTheFocusedEditableField) {
    TNotingField* field = Make("name", "label = 'ab'");
    dialog.manager.SetFocus(field);
    field->OnTaskAnimate();
    // The focused field starts without its mark; once the clock has moved on by 500, the next
    // animation step shows it at the cursor's place, after the label.
    EXPECT_EQ(std::string(field->TText::GetText().CStr()), "ab");  // the hidden half
    TControlDialog::Clock() += 500;  // the blink clock runs on the application's time
    field->OnTaskAnimate();
    EXPECT_EQ(std::string(field->TText::GetText().CStr()), "ab<cursor>");
    field->OnKeyDown(kKeyLeft, 0);
    // Moving the cursor updates the shown text at once, with no animation step between.
    EXPECT_EQ(std::string(field->TText::GetText().CStr()), "a<cursor>b");
    dialog.manager.SetFocus(nullptr);
    // Without the focus, the next animation step takes the mark out again.
    field->OnTaskAnimate();
    EXPECT_EQ(std::string(field->TText::GetText().CStr()), "ab");
}

}  // namespace
}  // namespace KS50
