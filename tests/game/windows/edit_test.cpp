// The one-line entry entity: typed pieces of several characters and bytes, the character
// limit, Backspace, Enter and Escape as results, the filter and the password display.
#include "game/windows/edit.h"

#include <gtest/gtest.h>

#include <string>

#include "game/windows/key_state.h"

namespace {

struct EditTest : ::testing::Test {
    EditTest() {
        key_state::get().reset();
        key_state::get().text_capture_set(true);
        entry.active_set(true);
    }
    ~EditTest() override { key_state::get().reset(); }
    // Queues each piece as one typed text and runs a frame per piece.
    void Type(std::initializer_list<const char*> pieces) {
        for (const char* piece : pieces) {
            key_state::get().text_add(piece);
            entry.draw();
        }
    }
    std::string Text() const { return entry.text_get().CStr(); }

    edit entry;
};

TEST_F(EditTest, PiecesAdvanceTheCaretByTheirCharacters) {
    EXPECT_EQ(entry.max_length, 256);
    Type({"ab", "\xC3\xA9\xE2\x82\xAC"});  // "é€": two characters, five bytes
    EXPECT_EQ(Text(), "ab\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(entry.caret_pos, 4);
    Type({"\b"});  // the whole "€"
    EXPECT_EQ(Text(), "ab\xC3\xA9");
    EXPECT_EQ(entry.caret_pos, 3);
    Type({"\b", "\b", "\b", "\b"});  // the last one at the start changes nothing
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(entry.caret_pos, 0);
    entry.text_set("xyz");
    EXPECT_EQ(entry.caret_pos, 3);
    Type({"\x01"});  // another control character changes nothing
    EXPECT_EQ(Text(), "xyz");
}

TEST_F(EditTest, TheLimitCountsCharactersAndCutsThePiece) {
    std::string long_text(254, 'x');
    entry.text_set(long_text.c_str());
    Type({"\xC3\xA9\xC3\xA9\xC3\xA9"});  // three characters, room for two
    EXPECT_EQ(entry.text_get().Length(), 256);
    EXPECT_EQ(Text(), long_text + "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(entry.caret_pos, 256);
    Type({"z"});
    EXPECT_EQ(entry.text_get().Length(), 256);
    Type({"\b"});  // still reacts to the other keys
    EXPECT_EQ(entry.text_get().Length(), 255);
    Type({"\r"});
    EXPECT_EQ(entry.result, edit::kResultEnter);
}

TEST_F(EditTest, EnterAndEscapeHoldTheirResultUntilTheNextFrameEnds) {
    Type({"a", "\r"});
    EXPECT_EQ(entry.result, edit::kResultEnter);
    EXPECT_EQ(Text(), "a");  // Enter is no character
    entry.draw();
    EXPECT_EQ(entry.result, edit::kResultNone);
    Type({"\x1b"});
    EXPECT_EQ(entry.result, edit::kResultEscape);
    entry.draw();
    EXPECT_EQ(entry.result, edit::kResultNone);
}

TEST_F(EditTest, AnInactiveEntryTakesNothing) {
    entry.active_set(false);
    Type({"a"});
    EXPECT_EQ(Text(), "");
    entry.active_set(true);
    entry.draw();  // the piece waited in the queue
    EXPECT_EQ(Text(), "a");
    // Below the keyboard's present level the entry gets nothing either.
    key_state::get().level_push(10);
    Type({"b"});
    EXPECT_EQ(Text(), "a");
    entry.input_level = 10;
    entry.draw();
    EXPECT_EQ(Text(), "ab");
}

TEST_F(EditTest, TheFilterDropsWhatItRefusesAndThePasswordShowsStars) {
    entry.filter = [](const KS50::TString& typed) { return typed != "!"; };
    entry.password = true;
    Type({"a", "!", "b"});
    EXPECT_EQ(Text(), "ab");
    EXPECT_STREQ(entry.shown.CStr(), "**");
}

}  // namespace
