// The coded-message puzzle over a real configuration file and the board's script: the cipher,
// the characters outside the alphabet, key clicks and their sounds, the line layout with a
// word wider than the puzzle, where clicks land, and "skip_coded".
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/script/lua_table.h"
#include "core/script/script.h"
#include "core/sound/sound_instance.h"
#include "core/text/text_graphic.h"
#include "game/flow/board.h"
#include "game/objects/message_mngr_realm.h"
#include "game/objects/obj_coded.h"
#include "tests/game/objects/effect_world.h"

namespace {

using KS50::TString;

// Remembers each text drawn and the centre it was drawn at.
class recording_graphic : public KS50::TTextGraphic {
public:
    recording_graphic() : TTextGraphic("", 10, 12, 0, "", 15, KS50::TColor(1, 1, 1, 1)) {}
    void Draw(const KS50::TVec2& position, unsigned, float, float,
              const std::shared_ptr<KS50::TTexture>&) override {
        drawn.push_back({GetText().CStr(), position.x + 5, position.y + 6});
    }
    struct text_at {
        std::string text;
        float x, y;
    };
    std::vector<text_at> drawn;
};

// Cells are 10 x 12; keys 20 x 20; the cell pictures are told apart by their widths.
constexpr int kBlank = 10, kGood = 11, kBad = 12, kKey = 20, kHighlight = 13;

struct Coded : game_test::effect_world {
    void SetUp() override {
        effect_world::SetUp();
        Picture("blank.png", kBlank, 12);
        Picture("good.png", kGood, 12);
        Picture("bad.png", kBad, 12);
        Picture("hi.png", kHighlight, 12);
        Picture("key.png", kKey, 20);
        Sound("good.ogg", 0.2);
        Sound("bad.ogg", 0.2);
        Sound("select.ogg", 0.2);
        script.DoLuaString("solves = 0 function solved() solves = solves + 1 end");
        game.setup(script, std::make_unique<message_mngr_realm>(&game.registry));
        game.messages()->add(&skip_message);
        game.messages()->realm_check = false;
        ASSERT_TRUE(game.default_sound(board::kSoundMiniGood).load("user:good.ogg", false));
        ASSERT_TRUE(game.default_sound(board::kSoundMiniBad).load("user:bad.ogg", false));
    }
    void TearDown() override {
        puzzle.reset();
        effect_world::TearDown();
    }

    // A configuration with the alphabet "ABCDEFGH" and the solution given.
    void Config(const std::string& solution, const std::string& extra = "") {
        WriteUserFile("coded.lua",
                      "puzzle_name = 'test' alphabet_str = 'ABCDEFGH' solution_str = '" + solution +
                          "' key_image = 'user:key.png' blank_image = 'user:blank.png' "
                          "good_image = 'user:good.png' bad_image = 'user:bad.png' "
                          "hi_blank_image = 'user:hi.png' char_dx = 10 char_dy = 12 "
                          "char_size = 10 selection_snd = 'user:select.ogg' " +
                          extra);
    }
    // The puzzle at (200, 150), 60 x 100: three keys a row, the grid's top at 40; the cipher
    // and letters a saved game gave it, if any.
    obj_coded& Build(const std::string& solution, const std::string& cipher = "",
                     const std::string& written = "") {
        Config(solution);
        if (puzzle) {
            game.registry.remove_object(puzzle.get());
        }
        puzzle = std::make_unique<obj_coded>();
        puzzle->cipher = cipher.c_str();
        puzzle->letters = written.c_str();
        puzzle->name = "coded";
        puzzle->owner_board = &game;
        puzzle->registry = &game.registry;
        game.registry.add(nullptr, puzzle.get());
        puzzle->conf_file = "user:coded.lua";
        puzzle->x = 200;
        puzzle->y = 150;
        puzzle->width = 60;
        puzzle->height = 100;
        puzzle->on_solve = script.GetGlobalFunction("solved");
        puzzle->init();
        auto graphic = std::make_unique<recording_graphic>();
        letters = graphic.get();
        puzzle->letter.graphic = std::move(graphic);
        puzzle->active = true;
        return *puzzle;
    }
    // A click at a point of the puzzle counted from its top-left corner.
    void ClickLocal(float lx, float ly) { puzzle->click(lx - 30, ly - 50); }
    // The answer cell of a position, by its centre.
    void ClickCell(int position) {
        float cx = 0, cy = 0;
        puzzle->cell_centre(position, cx, cy);
        puzzle->click(cx - puzzle->x, cy - puzzle->y);
    }
    // The key of alphabet letter a.
    void ClickKey(int a) {
        ClickLocal(10.0f + 20.0f * static_cast<float>(a % 3),
                   50.0f + 20.0f * static_cast<float>(a / 3));
    }
    int Letter(const char* letter) const {
        for (size_t a = 0; a < puzzle->alphabet.size(); ++a) {
            if (puzzle->alphabet[a] == letter) {
                return static_cast<int>(a);
            }
        }
        return -1;
    }
    int Solves() {
        script.DoLuaString("n = solves");
        return static_cast<int>(script.GetGlobalNumber("n"));
    }
    std::vector<int> Cells() {
        std::vector<int> widths;
        for (const auto& q : Drawn([&] { puzzle->draw(); })) {
            widths.push_back(q.width);
        }
        return widths;
    }
    std::shared_ptr<KS50::TSoundInstance> Voice(board::sound_slot slot) {
        return game.default_sound(slot).current();
    }

    KS50::TScript script;
    board_2d game;
    msg_skip_coded skip_message;
    std::unique_ptr<obj_coded> puzzle;
    recording_graphic* letters = nullptr;
};

TEST_F(Coded, TheCipherIsAPermutationOfTheAlphabetDrawnAnewEachBuild) {
    std::set<std::vector<int>> seen;
    for (int build = 0; build < 4; ++build) {
        obj_coded& p = Build("BAD CAB, DEAF");
        ASSERT_EQ(p.alphabet.size(), 8u);
        ASSERT_EQ(p.codes.size(), 13u);
        std::map<std::string, int> code_of;
        std::set<int> codes;
        for (size_t i = 0; i < p.codes.size(); ++i) {
            const std::string c = p.solution[i].CStr();
            if (c == " " || c == ",") {
                EXPECT_EQ(p.codes[i], -1);
                EXPECT_EQ(p.current[i], p.solution[i]);  // shown as it is, already right
                continue;
            }
            EXPECT_TRUE(p.current[i].IsEmpty());
            ASSERT_GE(p.codes[i], 0);
            ASSERT_LT(p.codes[i], 8);
            // The same letter always the same symbol; two letters never one.
            if (code_of.count(c) != 0) {
                EXPECT_EQ(code_of[c], p.codes[i]) << c;
            } else {
                EXPECT_EQ(codes.count(p.codes[i]), 0u) << c;
                code_of[c] = p.codes[i];
                codes.insert(p.codes[i]);
            }
        }
        seen.insert(p.codes);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST_F(Coded, TheCipherAndTheLettersWrittenComeBackWithTheSavedGame) {
    obj_coded& first = Build("BAD CAB, DEAF");
    ClickCell(0);
    ClickKey(Letter("B"));  // right
    ClickCell(1);
    ClickKey(Letter("E"));  // wrong
    const std::vector<int> codes = first.codes;
    const std::vector<TString> current = first.current;
    ASSERT_EQ(current[0], "B");
    const std::string cipher = first.cipher.CStr();
    const std::string written = first.letters.CStr();

    obj_coded& again = Build("BAD CAB, DEAF", cipher, written);
    EXPECT_EQ(again.codes, codes);
    EXPECT_EQ(again.current, current);
    EXPECT_EQ(again.cipher, cipher.c_str());
    EXPECT_EQ(again.letters, written.c_str());
    EXPECT_EQ(Solves(), 0);
    // The letters still go on: the rest of the message solves it.
    for (const char* letter : {"A", "D", "C", "E", "F"}) {
        for (size_t p = 0; p < again.solution.size(); ++p) {
            if (again.solution[p] == letter) {
                ClickCell(static_cast<int>(p));
                ClickKey(Letter(letter));
                break;
            }
        }
    }
    EXPECT_EQ(again.current, again.solution);
    EXPECT_EQ(Solves(), 1);
}

TEST_F(Coded, ASavedCipherThatDoesNotFitTheAlphabetGivesANewOneAndEmptyCells) {
    // Eight letters: a saved cipher is their eight codes, each once; letters one per code.
    const std::string valid = "7 6 5 4 3 2 1 0";
    const struct {
        const char* cipher;
        const char* letters;
        bool kept;
    } cases[] = {
        {"", "", false},
        {"7 6 5 4 3 2 1", "", false},      // a code short: another alphabet's
        {"7 6 5 4 3 2 1 0 8", "", false},  // a code too many
        {"7 6 5 4 3 2 1 1", "", false},    // two letters under one code
        {"7 6 5 4 3 2 1 8", "", false},    // past the alphabet
        {"7 6 5 4 3 2 1 -1", "", false},
        {"7 6 5 4 3 2 1 0x", "", false},
        {"7 6 5 4 3 2 1 99999999999999999999", "", false},
        {"solved", "", false},
        {valid.c_str(), "", true},
        {valid.c_str(), "0 1", true},  // the cipher stands; the letters do not
        {valid.c_str(), "0 1 2 3 4 5 6 8", true},
        {valid.c_str(), "a b c d e f g h", true},
    };
    for (const auto& c : cases) {
        obj_coded& p = Build("BAD CAB", c.cipher, c.letters);
        for (size_t i = 0; i < p.current.size(); ++i) {
            EXPECT_EQ(p.current[i], p.solution[i] == " " ? " " : "") << c.cipher << " " << i;
        }
        // A of the alphabet ABCDEFGH has code 7 in the valid cipher.
        if (c.kept) {
            EXPECT_EQ(p.codes[1], 7) << c.letters;
        }
        // What the puzzle shows is what the next save keeps.
        EXPECT_EQ(p.cipher.IsEmpty(), false) << c.cipher;
        EXPECT_STREQ(p.letters.CStr(), "-1 -1 -1 -1 -1 -1 -1 -1") << c.cipher;
    }
}

TEST_F(Coded, CharactersOutsideTheAlphabetShowInBothRowsAndCannotBeSelected) {
    obj_coded& p = Build("AB, C");  // 5 cells on one line
    Drawn([&] { p.draw(); });
    // Each position: its cipher character, then what the answer cell holds.
    std::vector<std::string> texts;
    for (const auto& t : letters->drawn) {
        texts.push_back(t.text);
    }
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[4], ",");
    EXPECT_EQ(texts[5], ",");
    EXPECT_EQ(texts[6], " ");
    EXPECT_EQ(texts[7], " ");
    EXPECT_EQ(texts[1], "");  // an empty answer cell
    EXPECT_EQ(texts[0], p.alphabet[static_cast<size_t>(p.codes[0])].CStr());
    // Cipher row at 6 below the top, answer row at 18; cells every 10 pixels from x 175.
    EXPECT_FLOAT_EQ(letters->drawn[0].x, 175);
    EXPECT_FLOAT_EQ(letters->drawn[0].y, 106);
    EXPECT_FLOAT_EQ(letters->drawn[1].y, 118);
    EXPECT_FLOAT_EQ(letters->drawn[8].x, 215);
    // Only the three letters get cell pictures.
    EXPECT_EQ(Cells(), (std::vector<int>{kBlank, kBlank, kBlank}));

    ClickCell(2);
    EXPECT_FALSE(p.alphabet_shown);
    EXPECT_EQ(p.selected, -1);
    // The three letters right: solved, the comma and the space counting as right.
    for (const char* letter : {"A", "B", "C"}) {
        const int at = letter[0] == 'C' ? 4 : letter[0] - 'A';
        ClickCell(at);
        ASSERT_TRUE(p.alphabet_shown) << letter;
        ClickKey(Letter(letter));
    }
    EXPECT_EQ(Solves(), 1);
    EXPECT_EQ(Cells(), (std::vector<int>{kGood, kGood, kGood}));
    // A right cell cannot be selected again.
    ClickCell(0);
    EXPECT_FALSE(p.alphabet_shown);
}

TEST_F(Coded, AKeyFillsEveryCellOfTheSymbolAndSoundsGoodOnlyWhenRight) {
    obj_coded& p = Build("ABBA DAB");
    ClickCell(1);
    ASSERT_TRUE(p.alphabet_shown);
    EXPECT_EQ(p.flight_targets, (std::vector<int>{1, 2, 7}));
    // The sparks fly to each target in turn, a second each.
    p.update();
    EXPECT_EQ(p.flight_index, 1);
    EXPECT_TRUE(p.flight_particles.active);
    game_frame_time_set(0.3f);
    for (int i = 0; i < 4; ++i) {
        p.update();
    }
    EXPECT_EQ(p.flight_index, 2);
    // The alphabet shows under the highlights: three lit cells, then the eight keys.
    std::vector<int> widths = Cells();
    EXPECT_EQ(std::count(widths.begin(), widths.end(), kHighlight), 3);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), kKey), 8);

    ClickKey(Letter("C"));  // wrong
    EXPECT_FALSE(p.alphabet_shown);
    EXPECT_EQ(p.selected, -1);
    for (int at : {1, 2, 7}) {
        EXPECT_EQ(p.current[static_cast<size_t>(at)], "C") << at;
    }
    EXPECT_NE(Voice(board::kSoundMiniBad), nullptr);
    EXPECT_EQ(Voice(board::kSoundMiniGood), nullptr);
    EXPECT_EQ(Cells(), (std::vector<int>{kBlank, kBad, kBad, kBlank, kBlank, kBlank, kBad}));

    ClickCell(2);  // a wrong cell selects again
    ClickKey(Letter("B"));
    EXPECT_NE(Voice(board::kSoundMiniGood), nullptr);
    EXPECT_EQ(p.current[7], "B");
    EXPECT_EQ(Solves(), 0);
}

TEST_F(Coded, AWordWiderThanThePuzzleRunsOnAndBreaksAtTheNextSpace) {
    obj_coded& p = Build("AB ABCDEFGH CD");
    // 60 wide, 10 per cell: the first line breaks at the space before the long word, which
    // then runs past the edge until the space after it.
    EXPECT_EQ(p.line_ends, (std::vector<int>{2, 11, 14}));
    Drawn([&] { p.draw(); });
    // The space that breaks a line starts the next one: position 2 at the left of line 1,
    // whose cipher row is 2.5 cells down and its answer row 3.5.
    EXPECT_EQ(letters->drawn[4].text, " ");
    EXPECT_FLOAT_EQ(letters->drawn[4].x, 175);
    EXPECT_FLOAT_EQ(letters->drawn[4].y, 100 + 2.5f * 12);
    EXPECT_FLOAT_EQ(letters->drawn[5].y, 100 + 3.5f * 12);
    // H (position 10) lies 8 cells in, past the right edge at 230.
    EXPECT_FLOAT_EQ(letters->drawn[20].x, 175 + 80);
    float cx = 0, cy = 0;
    p.cell_centre(10, cx, cy);
    EXPECT_FLOAT_EQ(cx, 170 + 8.5f * 10);
    EXPECT_FLOAT_EQ(cy, 100 + 3.5f * 12);
}

TEST_F(Coded, WhereClicksLand) {
    obj_coded& p = Build("AB ABCDEFGH CD");  // lines [0, 2), [2, 11), [11, 14)
    struct Case {
        const char* what;
        float lx, ly;
        int selected;
    } cells[] = {
        {"line 0, first cell", 5, 18, 0},
        {"line 0, past its last cell", 25, 18, -1},
        {"a cipher row", 5, 6, -1},
        {"left of the puzzle", -1, 18, -1},
        {"line 1, its breaking space", 5, 40, -1},
        {"line 1, second cell", 15, 40, 3},
        {"line 1, past the right edge", 85, 40, 10},
        {"line 1, past its last cell", 95, 40, -1},
        {"line 2, first cell", 5, 64, -1},
        {"line 2, second cell", 15, 64, 12},
        {"below every line", 5, 90, -1},
    };
    for (const Case& c : cells) {
        p.alphabet_shown = false;
        ClickLocal(c.lx, c.ly);
        EXPECT_EQ(p.selected, c.selected) << c.what;
        EXPECT_EQ(p.alphabet_shown, c.selected >= 0) << c.what;
    }
    // Keys: three a row from the left edge, rows from 40 down; a point beside the grid's
    // last column or past the last letter is no key.
    struct Key {
        const char* what;
        float lx, ly;
        const char* written;
    } keys[] = {
        {"first key", 5, 45, "A"},         {"row 1, column 2", 45, 65, "F"},
        {"row 2, column 1", 25, 85, "H"},  {"past the last letter", 45, 85, ""},
        {"right of the grid", 65, 45, ""}, {"left of the grid", -5, 45, ""},
        {"above the grid", 5, 35, ""},
    };
    for (const Key& k : keys) {
        p.current[3] = TString();
        ClickLocal(15, 40);  // selects position 3
        ASSERT_TRUE(p.alphabet_shown) << k.what;
        ClickLocal(k.lx, k.ly);
        EXPECT_EQ(p.current[3], k.written) << k.what;
        EXPECT_FALSE(p.alphabet_shown) << k.what;
        EXPECT_EQ(p.selected, -1) << k.what;
    }
}

TEST_F(Coded, SkipCodedShowsTheSolutionAndRunsOnSolveOnce) {
    obj_coded& p = Build("BAD CAB");
    script.DoLuaString("args = {}");
    std::unique_ptr<KS50::TLuaTable> none = script.GetGlobalTable("args");
    game.messages()->send("skip_coded", "coded", *none);
    EXPECT_EQ(Solves(), 1);
    EXPECT_EQ(p.current, p.solution);
    EXPECT_EQ(Cells(), (std::vector<int>(6, kGood)));
}

TEST_F(Coded, AGlobalOneConfigurationLeavesOutDoesNotLeakFromTheLast) {
    obj_coded& first = Build("AB");
    EXPECT_EQ(first.puzzle_name, "test");
    EXPECT_NE(first.selection_sound.variant_count(), 0u);
    // The second file sets neither the name nor the selection sound.
    WriteUserFile("other.lua",
                  "alphabet_str = 'AB' solution_str = 'BA' key_image = 'user:key.png' "
                  "char_dx = 10 char_dy = 12");
    obj_coded second;
    second.owner_board = &game;
    second.conf_file = "user:other.lua";
    second.width = 60;
    second.height = 40;
    second.init();
    EXPECT_EQ(second.puzzle_name, "");
    EXPECT_EQ(second.selection_sound.variant_count(), 0u);
    EXPECT_EQ(second.codes.size(), 2u);
}

TEST_F(Coded, SizesThatLeaveNoColumnCountAsOne) {
    WriteUserFile("zero.lua", "alphabet_str = 'ABC' solution_str = 'CAB' char_dx = 0");
    obj_coded p;
    p.owner_board = &game;
    p.conf_file = "user:zero.lua";
    p.width = 5;  // narrower than any key
    p.height = 40;
    p.init();  // no key image: its width is 0
    EXPECT_EQ(p.grid_columns, 5);
    EXPECT_EQ(p.char_dx, 1);
    EXPECT_EQ(p.char_dy, 1);
    EXPECT_GT(Logged("coded: user:zero.lua: char_dx is 0; 1 is used"), 0);
    p.click(-2, -19);  // the first answer cell: no division by zero on the way
    EXPECT_EQ(p.selected, 0);
    p.click(-2, 19);
}

}  // namespace
