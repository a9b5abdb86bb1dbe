// The coded-message puzzle: a message shown in a substitution cipher, every letter of the
// puzzle's alphabet replaced by another, with an answer cell under each cipher character. A
// click on a wrong or empty cell selects its symbol (every cell of it lights up and a spark
// flies to each) and shows the alphabet as keys at the bottom; a click on a key writes that
// letter into every cell of the symbol. When every cell holds its letter the puzzle runs
// `on_solve`. Characters outside the alphabet show as they are and always count as right.
//
// The cipher and the letters written so far are the player's: both are properties ("cipher":
// the code of each alphabet letter; "letters": the alphabet letter written under each code,
// -1 for none), saved with the scene, so a resumed puzzle shows the same cipher with the same
// letters. A puzzle without them, or with ones that do not fit its alphabet (a save from
// before they were kept, another message), draws a new cipher and starts empty.
#pragma once

#include <memory>
#include <vector>

#include "core/script/lua_function.h"
#include "core/text/string.h"
#include "game/model/ent_part.h"
#include "game/model/ent_text.h"
#include "game/model/ent_texture_somnar.h"
#include "game/model/fx_kinds.h"
#include "game/model/object_sound.h"
#include "game/objects/message_kind.h"
#include "game/objects/object.h"

class obj_coded : public object {
public:
    static constexpr const char* kFlightParticles = "misc/particles/coded_char.lua";
    static constexpr float kPulseSeconds = 0.5f;
    static constexpr float kFlightSeconds = 1.0f;

    obj_coded() : object(kKindObjCoded, "obj_coded") {}
    ~obj_coded() override;

    // "conf_file", "dx", "dy", the three colours, "on_solve", "cipher" and "letters", then
    // the object's and "x", "y".
    void declare_properties(var_bind_callback& binder) override;
    // Loads the configuration, takes the saved cipher and letters (or draws a new cipher) and
    // lays the message out in lines.
    void init() override;
    // The pulse of the lit cells and, while a symbol is selected, the sparks' flights.
    void update() override;
    void draw() override;
    // A key while the alphabet shows, else an answer cell (the point is relative to the
    // object's position).
    void click(float px, float py) override;

    // Writes the whole solution and runs `on_solve`.
    void skip();
    // Runs `on_solve` when every cell holds its letter.
    void solved_check();
    // A new permutation of the alphabet, and each position's symbol from it.
    void alphabet_shuffle();
    // The saved cipher and letters, when they fit the alphabet; false leaves the puzzle as it
    // was.
    bool state_restore();
    // The cipher and the letters into their properties, for the next save.
    void state_keep();
    // The message positions at which each text line ends.
    void lines_layout();

    // Where a position is drawn: its line and the line's first position.
    struct place {
        int line = 0;
        int first = 0;
    };
    place place_of(int position) const;
    // The centre of a position's answer cell, in screen pixels.
    void cell_centre(int position, float& cx, float& cy) const;
    // The left and top edges of the object.
    float left() const { return x - static_cast<float>(width / 2); }
    float top() const { return y - static_cast<float>(height / 2); }

    KS50::TString conf_file;
    KS50::TString puzzle_name;
    std::vector<KS50::TString> alphabet;
    std::vector<KS50::TString> current;
    std::vector<KS50::TString> solution;
    std::vector<int> codes;
    std::vector<int> line_ends;
    ent_texture_somnar key_image;
    ent_texture_somnar blank_image;
    ent_texture_somnar good_image;
    ent_texture_somnar bad_image;
    ent_texture_somnar highlight_image;
    fx_alpha highlight_pulse;
    ent_part flight_particles;
    fx_pos_acc flight_motion;
    object_sound selection_sound;
    ent_text letter;
    int char_dx = 0;
    int char_dy = 0;
    int key_width = 0;
    int key_height = 0;
    int grid_columns = 1;
    int grid_rows = 0;
    float grid_x = 0;
    float grid_y = 0;
    int selected = -1;
    bool alphabet_shown = false;
    std::vector<int> flight_targets;
    int flight_index = 0;
    int color_solution = 0xffffff;
    int color_alphabet = 0xffffff;
    std::unique_ptr<KS50::TLuaFunction> on_solve;
    KS50::TString cipher;
    KS50::TString letters;

private:
    // Each position's symbol and answer from the code of each alphabet letter; every answer
    // cell empty.
    void cipher_apply(const std::vector<int>& order);
    void config_load();
    void letter_draw(const KS50::TString& text, int rgb, float px, float py);
    void key_click(float px, float py);
    void cell_click(float px, float py);
    void mini_sound(bool right);

    // The code of each alphabet letter, as drawn or restored.
    std::vector<int> order_;
};

// "skip_coded": fills in the whole message of the target puzzle.
class msg_skip_coded : public message_kind<obj_coded> {
public:
    msg_skip_coded();
    void run(obj_coded& target) override { target.skip(); }
};
