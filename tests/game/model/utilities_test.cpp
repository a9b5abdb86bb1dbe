/*
 * Checks the game model's small free helpers: frame time, script math, random numbers, geometry,
 * text splitting, file reading, path lookup and texture names. Many tests walk a table of inputs
 * with expected results and print the input when a row fails. The script-facing functions are
 * registered in a real Lua script, called from a chunk and read back through a global. Frame time,
 * the log console and the path slots are global state, so tests that set them put them back,
 * directly or through the GameFolder fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/script/script.h"
#include "core/files/file_index.h"
#include "game/model/frame_time.h"
#include "game/model/game_log.h"
#include "game/model/geometry.h"
#include "game/model/math_functions.h"
#include "game/model/path_helper.h"
#include "game/model/random_helpers.h"
#include "game/model/string_helpers.h"
#include "game/model/texture_get.h"
#include "tests/core/files/file_roots.h"
#include "tests/core/prefs/temp_folder.h"

namespace {

using KS50::TString;

// Copies the pieces into std::string so that a whole list can be compared in one EXPECT_EQ, with
// readable contents in the failure message.
std::vector<std::string> Texts(const std::vector<TString>& pieces) {
    std::vector<std::string> out;
    for (const TString& piece : pieces) {
        out.emplace_back(piece.CStr());
    }
    return out;
}

TEST(FrameTime, ClampsLongFramesAndStandsStillWhilePaused) {
    struct Case {
        float seconds;
        bool paused;
        float expected;
    } cases[] = {
        {0.016f, false, 0.016f}, {0.3f, false, 0.3f},  {2.0f, false, 0.3f},
        {0.016f, true, 0.0f},    {-1.0f, false, 0.0f}, {NAN, false, 0.0f},
    };
    // A long frame is cut to 0.3 seconds, so 2.0 gives 0.3. Paused, negative and NaN inputs give
    // 0; the NaN row needs its own care because every ordered comparison with NaN is false.
    for (const Case& c : cases) {
        game_frame_time_set(c.seconds, c.paused);
        EXPECT_FLOAT_EQ(game_frame_time(), c.expected) << c.seconds << " paused " << c.paused;
    }
    // The frame time outlives this test, so the next one starts from a standing clock.
    game_frame_time_set(0);
}

TEST(MathGlobals, ScriptsCallThemWithTheirResults) {
    KS50::TScript script;
    register_math_functions(script);
    // The math_arctg rows fit x as the first argument and y as the second: (0, 1) points up and
    // gives pi/2, (-1, 0) gives pi. The origin has no direction and gives 3*pi/2.
    struct Case {
        const char* call;
        double expected;
    } cases[] = {
        {"math_mod(-1, 5)", 4},
        {"math_mod(7, 5)", 2},
        {"math_mod(7, 0)", 0},
        {"math_mod(-2147483648, -1)", 0},
        {"math_abs(-2.5)", 2.5},
        {"math_floor(-1.5)", -2},
        {"math_ceil(1.25)", 2},
        {"math_sqrt(9)", 3},
        {"math_pow(2, 10)", 1024},
        {"math_sin(0)", 0},
        {"math_cos(0)", 1},
        {"math_atan(0)", 0},
        {"math_arctg(0, 0)", 4.712389f},
        {"math_arctg(0, 1)", 1.5707964f},
        {"math_arctg(-1, 0)", 3.1415927f},
        {"math_arctg(1, -1)", -0.7853982f},
        {"bitwise_or(5, 2)", 7},
        {"bitwise_and(6, 3)", 2},
        {"bitwise_xor(6, 3)", 5},
        {"bitwise_complement(0)", -1},
        {"math_mod(7.9, 5)", 2},  // integer arguments are truncated
    };
    // The result passes through the global r. The arctg expectations carry an f suffix because
    // EXPECT_DOUBLE_EQ allows just a few units in the last place, and a full double literal would
    // miss a result of float precision.
    for (const Case& c : cases) {
        script.DoLuaString(TString("r = ") + c.call);
        EXPECT_DOUBLE_EQ(script.GetGlobalNumber("r"), c.expected) << c.call;
    }
}

TEST(MathGlobals, StartupScriptExecuteRunsTheFile) {
    KS50::TScript script;
    register_math_functions(script);
    // The assignment to ok runs only if script_execute returns, so this pins that a file which
    // cannot be found does not abort the calling chunk.
    script.DoLuaString("script_execute('buffer:no_such_file.lua'); ok = 1");
    EXPECT_EQ(script.GetGlobalNumber("ok"), 1);
}

TEST(NumberHelpers, ColoursSplitsAndModulo) {
    // A channel is divided by 256, not 255: 0x80 is 128 and gives exactly 0.5, while 0xff gives
    // 255/256 = 0.99609375 and never reaches 1.
    EXPECT_FLOAT_EQ(color_red(0xff0000), 0.99609375f);
    EXPECT_FLOAT_EQ(color_green(0x008000), 0.5f);
    EXPECT_FLOAT_EQ(color_blue(0x0000ff), 0.99609375f);
    float whole = 0;
    // The split goes towards zero and both parts keep the sign: -2.75 is -2 and -0.75. float_mod
    // likewise follows the dividend's sign, unlike math_mod, which is never negative.
    EXPECT_FLOAT_EQ(split_float(-2.75f, &whole), -0.75f);
    EXPECT_FLOAT_EQ(whole, -2.0f);
    EXPECT_FLOAT_EQ(float_mod(-7.5f, 2.0f), -1.5f);
    // The factor is the shortened 57.295; a more exact 57.29578 would fail this comparison.
    EXPECT_FLOAT_EQ(rad_to_deg(1.0f), 57.295f);
    // The signs of the two sines fix the direction of the turn; swapping them would rotate the
    // other way.
    const KS50::TMat3 m = rotation_matrix(0.5f);
    EXPECT_FLOAT_EQ(m.m[0][1], std::sin(0.5f));
    EXPECT_FLOAT_EQ(m.m[1][0], -std::sin(0.5f));
}

TEST(RandomHelpers, StayInTheirRanges) {
    // A value outside a half-open range may turn up rarely, hence the many draws. ASSERT stops at
    // the first bad one instead of reporting thousands.
    for (int i = 0; i < 20000; ++i) {
        const float unit = random_unit();
        ASSERT_GE(unit, 0.0f);
        ASSERT_LT(unit, 1.0f);
        // The argument is the full width, not the radius: 4 spans -2 to 2 here, and 8 to 12 around
        // 10 below.
        const float centred = random_centered(4);
        ASSERT_GE(centred, -2.0f);
        ASSERT_LT(centred, 2.0f);
        const float around = random_around(10, 4);
        ASSERT_GE(around, 8.0f);
        ASSERT_LT(around, 12.0f);
        const int die = random_below(6);
        ASSERT_GE(die, 0);
        ASSERT_LE(die, 5);
    }
    // A width of 0 gives the centre itself, and a count of 0 or less gives 0 instead of an empty
    // range.
    EXPECT_EQ(random_around(3, 0), 3.0f);
    EXPECT_EQ(random_below(0), 0);
    EXPECT_EQ(random_below(-3), 0);
}

TEST(Geometry, SegmentIntersection) {
    // The eight numbers are the two ends of the first segment, then the two ends of the second, as
    // x, y pairs. Touching at an end counts as crossing; a collinear overlap does not, since it
    // has no single point to report.
    struct Case {
        const char* what;
        float s[8];
        bool crosses;
        float x, y;
    } cases[] = {
        {"crossing", {0, 0, 2, 2, 0, 2, 2, 0}, true, 1, 1},
        {"parallel", {0, 0, 2, 0, 0, 1, 2, 1}, false, 0, 0},
        {"collinear overlap", {0, 0, 2, 0, 1, 0, 3, 0}, false, 0, 0},
        {"touching at an end", {0, 0, 2, 0, 2, -1, 2, 1}, true, 2, 0},
        {"apart", {0, 0, 1, 1, 3, 0, 4, -1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        // The start values lie outside the expected points, so a hit that leaves its outputs
        // unwritten fails.
        float x = -99, y = -99;
        const bool crosses = segment_intersection(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5],
                                                  c.s[6], c.s[7], &x, &y);
        EXPECT_EQ(crosses, c.crosses) << c.what;
        if (c.crosses) {
            EXPECT_FLOAT_EQ(x, c.x) << c.what;
            EXPECT_FLOAT_EQ(y, c.y) << c.what;
        }
    }
    // The first two squares share the area from (1, 1) to (2, 2), and their edges cross at (2, 1)
    // and (1, 2).
    const std::vector<KS50::TVec2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    const std::vector<KS50::TVec2> shifted = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const std::vector<KS50::TVec2> far = {{5, 5}, {6, 5}, {6, 6}};
    EXPECT_TRUE(polygons_intersect(square, shifted));
    EXPECT_FALSE(polygons_intersect(square, far));
}

TEST(TextHelpers, TokenizerKeepsALeadingSeparatorInItsFirstPiece) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {",a", {",a"}},
        {"a,,b", {"a", ",b"}},
        {"abc", {"abc"}},
    };
    // For "a,,b" the first piece ends at the first comma, and the rest is ",b". A separator at the
    // start of a piece does not end it, so the second piece is ",b". One call past the last piece
    // gives empty text, which is the end signal.
    for (const Case& c : cases) {
        string_tokenizer tokens;
        tokens.separator_set(",");
        tokens.text_set(c.text);
        std::vector<std::string> got;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            got.emplace_back(tokens.next().CStr());
        }
        EXPECT_EQ(got, c.pieces) << c.text;
        EXPECT_TRUE(tokens.next().IsEmpty()) << c.text;
    }
}

TEST(TextHelpers, SplitStringAndChars) {
    // Unlike the tokenizer, split_string keeps empty pieces at the front and in the middle, but a
    // trailing separator adds none.
    EXPECT_EQ(Texts(split_string("a,,b", ',')), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(Texts(split_string("a,b,", ',')), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(split_string("", ',').empty());
    EXPECT_EQ(Texts(split_string(",a", ',')), (std::vector<std::string>{"", "a"}));
    // The two bytes of a UTF-8 character stay together in one piece.
    EXPECT_EQ(Texts(string_chars("a\xc3\xa9z")), (std::vector<std::string>{"a", "\xc3\xa9", "z"}));
}

TEST(TextHelpers, NextWordWalksSpaces) {
    // The position is left on the space after the word, at 2, and the caller steps over it to 3.
    // The last word sets it to -1, and a call with -1 gives empty text.
    int position = 0;
    EXPECT_STREQ(next_word("ab cd", position).CStr(), "ab");
    EXPECT_EQ(position, 2);
    position = 3;
    EXPECT_STREQ(next_word("ab cd", position).CStr(), "cd");
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(next_word("ab cd", position).IsEmpty());
}

TEST(TextHelpers, ReadsFilesAndLines) {
    KS50::test::TTempFolder folder;
    KS50::testing_files::RootFilesIn(folder.Path());
    std::vector<std::string> logged;
    // The callback holds a reference to the local vector, so it must be removed before the test
    // returns.
    game_log_console_set([&logged](const TString& line, int) { logged.emplace_back(line.CStr()); });
    {
        // Binary mode keeps "\r\n" as written on every platform, and the closing brace flushes and
        // closes the file before it is read.
        std::ofstream out(folder.File("lines.txt"), std::ios::binary);
        out << "one\r\ntwo\r\n";
    }
    EXPECT_STREQ(string_read_from_file("user:lines.txt").CStr(), "one\r\ntwo\r\n");
    // Both line-end characters are dropped, and the final line end does not start a third, empty
    // line.
    EXPECT_EQ(Texts(read_text_lines("user:lines.txt")), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(string_read_from_file("user:missing.txt").IsEmpty());
    EXPECT_EQ(logged.back(), "string_read_from_file: File user:missing.txt not found");
    game_log_console_set(nullptr);
}

// Game files made in memory, with the path helper's slots reset.
struct GameFolder : ::testing::Test {
    GameFolder() {
        path_helper::reset();
        game_log_console_set(
            [this](const TString& line, int) { logged.emplace_back(line.CStr()); });
    }
    // The destructor also runs after a failed ASSERT, so memory files, slots and the callback that
    // refers to this fixture do not reach the next test.
    ~GameFolder() override {
        KS50::ClearFileIndex();
        path_helper::reset();
        game_log_console_set(nullptr);
    }
    void Make(const char* name) { KS50::RegisterMemoryFile(name, "x", 1); }
    std::vector<std::string> logged;
};

TEST_F(GameFolder, PathHelperTriesEnabledSlotsInOrder) {
    Make("sounds/bird.ogg");
    path_helper::init();
    const int park = path_helper::folder_add();
    path_helper::folder_set(park, "scenes/park/");
    const int sounds = path_helper::folder_add();
    path_helper::folder_set(sounds, "sounds/");
    EXPECT_STREQ(path_helper::find("bird.ogg").CStr(), "sounds/bird.ogg");
    EXPECT_TRUE(path_helper::find("cat.ogg").IsEmpty());
    EXPECT_EQ(logged.back(), "path_helper: File not found: cat.ogg");

    // With the park slot still enabled, the search goes through it alone and finds nothing.
    path_helper::folder_clear(sounds);
    EXPECT_TRUE(path_helper::find("bird.ogg").IsEmpty());
    EXPECT_EQ(path_helper::folder_add(), sounds);  // the cleared slot is handed out again
    // Neither call adds a slot: the count stays at 3, two of them from folder_add.
    path_helper::folder_set(0, "ignored/");
    path_helper::folder_set(99, "ignored/");
    EXPECT_EQ(path_helper::folders().size(), 3u);
}

// A board reserves slots and gives them back when it goes: what it leaves must not change how
// the next user of names finds them.
TEST_F(GameFolder, ANameIsLookedUpAsItIsWhileNoSlotIsEnabled) {
    Make("bird.ogg");
    EXPECT_STREQ(path_helper::find("bird.ogg").CStr(), "bird.ogg");
    const int scenes = path_helper::folder_add();
    path_helper::folder_set(scenes, "scenes/");
    // The file exists under its bare name, but an enabled slot means names are tried inside slots
    // and not as they stand.
    EXPECT_TRUE(path_helper::find("bird.ogg").IsEmpty());
    path_helper::folder_clear(scenes);
    EXPECT_STREQ(path_helper::find("bird.ogg").CStr(), "bird.ogg");
}

TEST_F(GameFolder, TextureGetNamesTheFoundFileWithItsOptions) {
    Make("p/a.png");
    path_helper::folder_set(path_helper::folder_add(), "p/");
    EXPECT_STREQ(texture_get_name("a.png", kTextureAlpha | kTextureMapmap).CStr(),
                 "p/a.png?alpha,mapmap");
    EXPECT_TRUE(texture_get_name("missing.png", 0).IsEmpty());
    EXPECT_EQ(texture_get("missing.png", 0), nullptr);
}

// Joins the name and options without a lookup, as no file is registered here. The question mark
// appears only when there is an option to follow it.
TEST(TextureGet, OptionsFollowTheFoundName) {
    EXPECT_STREQ(texture_asset_name("p/a.png", kTextureAlpha | kTextureMapmap).CStr(),
                 "p/a.png?alpha,mapmap");
    EXPECT_STREQ(texture_asset_name("p/a.png", kTextureMapmap).CStr(), "p/a.png?mapmap");
    EXPECT_STREQ(texture_asset_name("p/a.png", 0).CStr(), "p/a.png");
}

}  // namespace

// The result lies from 0 to one less than the divisor's magnitude, or is 0 for a divisor of 0. For
// -1 and INT_MIN that magnitude, 2147483648, does not fit an int, though the result 2147483647
// does. INT_MIN by -1 would overflow in a plain C++ remainder.
TEST(MathGlobals, ModuloIsNonNegativeForEveryDivisor) {
    struct Case {
        int a;
        int b;
        int expected;
    } cases[] = {
        {-1, -5, 4},
        {7, -5, 2},
        {-7, -5, 3},
        {-1, INT_MIN, 2147483647},
        {-2147483647, INT_MIN, 1},
        {INT_MIN, INT_MIN, 0},
        {INT_MIN, -1, 0},
        {INT_MIN, 1, 0},
        {INT_MIN, INT_MAX, 2147483646},
        {INT_MAX, INT_MIN, INT_MAX},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(math_mod(c.a, c.b), c.expected) << c.a << " mod " << c.b;
    }
    // From a script: numbers no int can hold reach it held to the int range.
    KS50::TScript script;
    register_math_functions(script);
    // -1/0 is minus infinity in Lua and is held to INT_MIN, which gives the table's fourth row
    // again.
    script.DoLuaString("r = math_mod(-1, -1/0)");
    EXPECT_EQ(script.GetGlobalNumber("r"), 2147483647);
    script.DoLuaString("r = math_mod(0/0, -1e10)");
    EXPECT_EQ(script.GetGlobalNumber("r"), 0);
}
