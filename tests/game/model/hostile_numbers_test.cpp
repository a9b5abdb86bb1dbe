// Numbers from scene entries, saved games and configuration tables that no int, colour, count
// or size can hold: each use gives its default or its bound and says so in one log line.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/text/text_graphic.h"
#include "game/model/datatype.h"
#include "game/model/description_popup.h"
#include "game/model/ent_map.h"
#include "game/model/entity.h"
#include "game/model/var_bind_callback_table.h"
#include "tests/game/support/captured_log.h"
#include "tests/game/support/hostile_numbers.h"

namespace {

using game_test::kHostileCount;
using game_test::kHostileNumbers;

// What a use makes of one hostile number, and whether it says so.
struct outcome {
    int value;
    // True asks for exactly one log line containing the key, false for none at all.
    bool logged;
};

// Binds one integer property, declared as `declare` does, from the entry "{<key> = <lua>}".
template <typename Declare>
int BindFrom(const std::string& lua, const char* key, Declare declare) {
    // Declared before the table and the binder, so it is destroyed after both. For the key
    // plain_number and the text -1 the script runs "t = {plain_number = -1}".
    KS50::TScript script;
    script.DoLuaString(("t = {" + std::string(key) + " = " + lua + "}").c_str());
    std::unique_ptr<KS50::TLuaTable> table = script.GetGlobalTable("t");
    var_bind_callback_table binder;
    binder.current = table.get();
    // A marker that none of the expected rows contains, so a declaration that leaves the member
    // unwritten fails the comparison.
    int member = -12345;
    declare(binder, &member);
    return member;
}

// Row i of the expectations belongs to kHostileNumbers[i], so the two lists must keep the same
// order. Taking the array by reference with its size makes a table of another length a compile
// error.
template <typename Declare>
void ExpectOutcomes(const char* key, const outcome (&expected)[kHostileCount], Declare declare) {
    for (size_t i = 0; i < kHostileCount; ++i) {
        // Opened before the binding that it has to record, and anew for each number, so one
        // value's lines are not counted for the next.
        captured_log log;
        EXPECT_EQ(BindFrom(kHostileNumbers[i].lua, key, declare), expected[i].value)
            << key << " = " << kHostileNumbers[i].lua;
        EXPECT_EQ(log.lines_with(key), expected[i].logged ? 1 : 0)
            << key << " = " << kHostileNumbers[i].lua << "\n"
            << log.text();
    }
}

TEST(CheckedNumbers, IntPropertyKeepsItsDefaultForNaNAndSaturatesTheRest) {
    // The first row is NaN and gives the declared default 7. The -1 row is an ordinary int, so it
    // passes unchanged and without a log line; the other rows end at INT_MAX or INT_MIN.
    const outcome expected[kHostileCount] = {
        {7, true},   {INT_MAX, true}, {INT_MIN, true}, {INT_MAX, true},
        {-1, false}, {INT_MAX, true}, {INT_MAX, true},
    };
    ExpectOutcomes("plain_number", expected, [](var_bind_callback& binder, int* member) {
        declare_property(binder, "plain_number", member, kVarInt, "", "7");
    });
}

TEST(CheckedNumbers, CountPropertyIsHeldToItsRange) {
    // NaN gives the default 1, not a bound. Unlike the plain int property, -1 is logged here,
    // since it lies below the range's 0 and is raised to it.
    const outcome expected[kHostileCount] = {
        {1, true}, {64, true}, {0, true}, {64, true}, {0, true}, {64, true}, {64, true},
    };
    ExpectOutcomes("some_count", expected, [](var_bind_callback& binder, int* member) {
        declare_int_property(binder, "some_count", member, 0, 64, "", "1");
    });
}

TEST(CheckedNumbers, ColorPropertyKeepsItsBitsOrItsDefault) {
    // The default 16777215 is 0xffffff. The two silent rows are taken as bit patterns: -1 has all
    // 32 bits set, and 2^31 is 0x80000000, which reads as INT_MIN in an int. An int property would
    // saturate 2^31 to INT_MAX and log it.
    const outcome expected[kHostileCount] = {
        {0xffffff, true}, {0xffffff, true}, {0xffffff, true}, {0xffffff, true},
        {-1, false},      {INT_MIN, false}, {0xffffff, true},
    };
    ExpectOutcomes("some_color", expected, [](var_bind_callback& binder, int* member) {
        declare_color_property(binder, "some_color", member, "", "16777215");
    });
    // Written with its alpha byte, past the int range: still the colour it names.
    EXPECT_EQ(BindFrom("0xFF00FF00", "some_color",
                       [](var_bind_callback& binder, int* member) {
                           declare_color_property(binder, "some_color", member, "", "0");
                       }) &
                  0xffffff,
              0x00ff00);
}

// A saved value read over the scene's: the value read so far is the fallback.
TEST(CheckedNumbers, SavedCountOverTheSceneKeepsTheSceneValueForNaN) {
    KS50::TScript script;
    // Table t plays the scene's entry, while o and p play saved ones: o holds NaN, p a number far
    // above the limit of 64.
    script.DoLuaString("t = {n = 5} o = {n = 0/0} p = {n = 1e9}");
    std::unique_ptr<KS50::TLuaTable> scene = script.GetGlobalTable("t");
    for (const char* saved : {"o", "p"}) {
        std::unique_ptr<KS50::TLuaTable> override_table = script.GetGlobalTable(saved);
        var_bind_callback_table binder;
        binder.current = scene.get();
        binder.override_table = override_table.get();
        int n = 0;
        captured_log log;
        declare_int_property(binder, "n", &n, 0, 64, "", "0");
        // With o the result is the scene's 5, which tells it apart from the declared default 0.
        // With p the saved 1e9 does replace the 5, but is cut to 64.
        EXPECT_EQ(n, saved[0] == 'o' ? 5 : 64) << saved;
        // The space after the name keeps a longer name that merely begins with n from matching.
        EXPECT_EQ(log.lines_with("Number for n "), 1) << saved;
    }
}

TEST(CheckedNumbers, MessageIntArgumentSaturatesWithOneLine) {
    // read_field() is given no default, and the NaN row expects 0. The remaining rows match those
    // of the plain int property.
    const outcome expected[kHostileCount] = {
        {0, true},   {INT_MAX, true}, {INT_MIN, true}, {INT_MAX, true},
        {-1, false}, {INT_MAX, true}, {INT_MAX, true},
    };
    for (size_t i = 0; i < kHostileCount; ++i) {
        KS50::TScript script;
        script.DoLuaString((std::string("args = {slot = ") + kHostileNumbers[i].lua + "}").c_str());
        std::unique_ptr<KS50::TLuaTable> args = script.GetGlobalTable("args");
        dt_number slot;
        captured_log log;
        slot.read_field(*args, "slot");
        EXPECT_EQ(slot.value, expected[i].value) << kHostileNumbers[i].lua;
        EXPECT_EQ(log.lines_with("Number for slot "), expected[i].logged ? 1 : 0)
            << kHostileNumbers[i].lua;
    }
}

// The description box's numbers: sizes of its text box, the text size and the colour.
TEST(CheckedNumbers, DescriptionBoxNumbersGiveTheirDefaultOrBound) {
    // Only a marker inside the sides table, never a width to compare with: rows carrying it are
    // checked for being small instead. They are the NaN row and the two negative ones, which all
    // come down to 0.
    constexpr int kFit = -1;  // 0 asks for a box that fits the text: some small width
    const int sides[kHostileCount] = {kFit, kMaxTextBoxSide, kFit,           kMaxTextBoxSide,
                                      kFit, kMaxTextBoxSide, kMaxTextBoxSide};
    const int sizes[kHostileCount] = {0,
                                      KS50::TTextGraphic::kMaxFontSize,
                                      0,
                                      KS50::TTextGraphic::kMaxFontSize,
                                      0,
                                      KS50::TTextGraphic::kMaxFontSize,
                                      KS50::TTextGraphic::kMaxFontSize};
    // Only the -1 row keeps a visible colour. 2^31 has just its top bit set, so its low 24 bits
    // are 0, the same value that the refused rows give.
    const int colors[kHostileCount] = {0, 0, 0, 0, 0xffffff, 0, 0};
    for (size_t i = 0; i < kHostileCount; ++i) {
        const std::string lua = kHostileNumbers[i].lua;
        // One key is hostile at a time while the other three keep ordinary values, so each log
        // count and each measured result belongs to that key alone.
        for (const char* key : {"text_w", "text_h", "text_size", "text_color"}) {
            KS50::TScript script;
            // The key under test appears twice in the table, and the check relies on the later,
            // hostile entry replacing the ordinary one. A refused text_color therefore ends at 0,
            // not at the 255 written first.
            script.DoLuaString(("description_text = {text_w = 300, text_h = 40, text_size = 18,"
                                " text_color = 255, " +
                                std::string(key) + " = " + lua + "}")
                                   .c_str());
            description_popup box;
            // Has to exist before conf_load(), which reads the description_text global and logs
            // while doing so.
            captured_log log;
            box.conf_load(script);
            const std::string what = std::string(key) + " = " + lua;
            // -1 and 2^31 are a colour's bits (white, and black with an alpha byte); every
            // other value here is refused or held.
            const bool logged =
                !(std::string(key) == "text_color" && (lua == "-1" || lua == "2^31"));
            EXPECT_EQ(log.lines_with(std::string("Number for ") + key + " "), logged ? 1 : 0)
                << what << "\n"
                << log.text();
            const std::string k = key;
            if (k == "text_w" || k == "text_h") {
                const int side = k == "text_w" ? box.label.width : box.label.height;
                if (sides[i] == kFit) {
                    EXPECT_LT(side, 1000) << what;
                } else {
                    EXPECT_EQ(side, sides[i]) << what;
                }
            } else if (k == "text_size") {
                // ASSERT rather than EXPECT, because the next line dereferences the pointer; a
                // null ends the whole test here.
                ASSERT_NE(box.label.graphic_get(), nullptr) << what;
                EXPECT_EQ(box.label.graphic_get()->GetFontSize(), sizes[i]) << what;
            } else {
                EXPECT_EQ(box.label.color, colors[i]) << what;
            }
        }
    }
}

// 0xFFFFFFFF is 4294967295, beyond INT_MAX, yet it counts as a colour: the low 24 bits stay as
// 0xffffff and no line may mention the key.
TEST(CheckedNumbers, DescriptionColorWithItsAlphaByteKeepsTheColour) {
    KS50::TScript script;
    script.DoLuaString("description_text = {text_w = 300, text_h = 40, text_color = 0xFFFFFFFF}");
    description_popup box;
    captured_log log;
    box.conf_load(script);
    EXPECT_EQ(box.label.color, 0xffffff);
    EXPECT_EQ(log.lines_with("text_color"), 0);
}

// A count of 1e9 tiles each way: the map holds its bound of tiles, not a billion squared.
TEST(CheckedNumbers, MapTilesAreHeldToTheirBound) {
    // Each side is held on its own before the two are multiplied. With -1 columns and 1000000000
    // rows, the columns become 0 and the rows the bound, so there are no tiles although both sides
    // are logged. The size_t casts make the expected product a size_t multiplication instead of an
    // int one.
    const struct {
        int columns;
        int rows;
        size_t tiles;
    } cases[] = {
        {1000000000, 1000000000, size_t(ent_map::kMaxTilesPerSide) * ent_map::kMaxTilesPerSide},
        {1000000000, 1, size_t(ent_map::kMaxTilesPerSide)},
        {-1, 1000000000, 0},
        {INT_MIN, INT_MAX, 0},
    };
    for (const auto& c : cases) {
        ent_map map;
        captured_log log;
        map.load_tiles("user:nowhere/map", c.columns, c.rows);
        EXPECT_EQ(map.tiles().size(), c.tiles) << c.columns << " x " << c.rows;
        EXPECT_EQ(log.lines_with("Number for map columns"), c.columns == 1 ? 0 : 1);
        // A side of 1 is within bounds and stays silent, as the rows of the second case do.
        // Elsewhere exactly one line is expected per side, however many tiles result.
        EXPECT_EQ(log.lines_with("Number for map rows"), c.rows == 1 ? 0 : 1);
    }
}

}  // namespace
