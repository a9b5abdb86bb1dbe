/*
 * Runs a substitution cipher puzzle: the solution is shown in cipher letters and the player writes
 * guesses under them from an on-screen alphabet. init loads the configuration, restores or
 * shuffles the cipher, then lays out the lines, in that order. The lists codes, current and
 * solution run in parallel, one entry per character, and a code is an alphabet index, or -1
 * outside the alphabet. Clicking an answer cell opens the alphabet; the next click closes it and,
 * on a key, writes that letter under every equal code.
 */
#include "game/objects/obj_coded.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "core/script/script.h"
#include "game/flow/board.h"
#include "game/model/game_log.h"
#include "game/model/game_string.h"
#include "game/model/random_helpers.h"
#include "game/model/var_bind.h"
#include "game/objects/puzzle_config.h"

using KS50::TString;

namespace {

constexpr const char* kChannel = "coded";

// The characters of a text, one text each.
std::vector<TString> characters(const TString& text) {
    std::vector<TString> out;
    const int count = text.Length();
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        out.emplace_back(text.CharAt(i));
    }
    return out;
}

// A size the layout divides by: below 1 it would leave no column (or divide by zero), so it
// counts as 1 and the configuration is logged.
int at_least_one(int value, const char* what, const TString& file) {
    if (value >= 1) {
        return value;
    }
    game_log(kChannel, "%s: %s is %d; 1 is used", file.CStr(), what, value);
    return 1;
}

// Rounds down rather than toward zero: -5 by 40 gives -1, where a plain cast would give 0 and take
// a click just left of the grid as its first column.
int floor_div(float value, int by) {
    return static_cast<int>(std::floor(value / static_cast<float>(by)));
}

// Exactly `count` numbers from `low` to `high`, separated by spaces; false for anything else
// (a saved text is read, which may come from another message or be damaged).
bool numbers_read(const TString& text, size_t count, int low, int high, std::vector<int>& out) {
    out.clear();
    const char* at = text.CStr();
    const char* const end = at + std::strlen(at);
    while (at < end) {
        if (*at == ' ') {
            ++at;
            continue;
        }
        int value = 0;
        const std::from_chars_result read = std::from_chars(at, end, value);
        // Stops at the first bad entry: not a number, out of range, one too many, or joined to
        // other characters as in "3x". The list may then be partly filled, so callers use it only
        // on true.
        if (read.ec != std::errc() || value < low || value > high || out.size() == count ||
            (read.ptr < end && *read.ptr != ' ')) {
            return false;
        }
        out.push_back(value);
        at = read.ptr;
    }
    return out.size() == count;
}

// Writes the form numbers_read accepts: 2, 0 and -1 become "2 0 -1".
TString numbers_text(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) {
        if (!text.empty()) {
            text += ' ';
        }
        text += std::to_string(n);
    }
    return TString(text.c_str());
}

}  // namespace

obj_coded::~obj_coded() = default;

void obj_coded::declare_properties(var_bind_callback& binder) {
    declare_property(binder, "conf_file", &conf_file, kVarString,
                     "Configuration file of this coded message puzzle.", "");
    declare_property(binder, "dx", &width, kVarInt, "Width.", "0");
    declare_property(binder, "dy", &height, kVarInt, "Height.", "0");
    declare_color_property(binder, "color", &color, "Text's color.", "16777215");
    declare_color_property(binder, "color_solution", &color_solution, "Solution's color.",
                           "16777215");
    declare_color_property(binder, "color_alphabet", &color_alphabet, "Alphabet's color.",
                           "16777215");
    declare_property(binder, "on_solve", &on_solve, kVarFunction,
                     "To be executed when the puzzle is solved.", "");
    // These two texts carry the puzzle's progress: state_keep writes them and state_restore reads
    // them in init.
    declare_property(binder, "cipher", &cipher, kVarString,
                     "Code of each alphabet letter, by the alphabet's order.", "");
    declare_property(binder, "letters", &letters, kVarString,
                     "Alphabet letter written under each code (-1 for none).", "");
    object::declare_properties(binder);
    declare_position(binder);
}

void obj_coded::init() {
    object::init();
    alphabet_shown = false;
    selected = -1;
    if (conf_file.IsNotEmpty()) {
        config_load();
    }
    // Needs the alphabet from the configuration, since its size decides which saved numbers are
    // valid. A cipher that can't be used is replaced by a new shuffle.
    if (!state_restore()) {
        alphabet_shuffle();
    }
    // Rewrites both texts from the state now in use, so a new shuffle or a dropped set of letters
    // is recorded at once.
    state_keep();
    lines_layout();
}

void obj_coded::config_load() {
    KS50::TScript* script = object_script(*this);
    if (!puzzle_config_run(script, conf_file,
                           {"puzzle_name", "alphabet_str", "solution_str", "key_image",
                            "blank_image", "good_image", "bad_image", "hi_blank_image", "char_dx",
                            "char_dy", "char_size", "char_font", "selection_snd"},
                           kChannel)) {
        // Nothing has been read at this point, so the fields keep the values they had.
        return;
    }
    puzzle_name = script->GetGlobalString("puzzle_name");
    alphabet = characters(game_string(script->GetGlobalString("alphabet_str")));
    solution = characters(game_string(script->GetGlobalString("solution_str")));
    const struct {
        const char* key;
        ent_texture_somnar* picture;
    } pictures[] = {{"key_image", &key_image},
                    {"blank_image", &blank_image},
                    {"good_image", &good_image},
                    {"bad_image", &bad_image},
                    {"hi_blank_image", &highlight_image}};
    for (const auto& p : pictures) {
        p.picture->load_image(script->GetGlobalString(p.key));
    }
    char_dx = at_least_one(config_int(*script, "char_dx"), "char_dx", conf_file);
    char_dy = at_least_one(config_int(*script, "char_dy"), "char_dy", conf_file);

    // The key size comes from the loaded picture, so the images have to be loaded before the grid
    // is worked out.
    key_width = at_least_one(key_image.width, "the key image's width", conf_file);
    key_height = at_least_one(key_image.height, "the key image's height", conf_file);
    if (width < key_width) {
        game_log(kChannel, "%s: the puzzle (%d wide) is narrower than a key (%d)", conf_file.CStr(),
                 width, key_width);
    }
    // With a width of 400 and keys 60 wide there are 6 columns, and 26 letters need (26 + 5) / 6 =
    // 5 rows. The lower limit of 1 keeps the division valid when the puzzle is narrower than a
    // key.
    grid_columns = std::max(1, width / key_width);
    // This local count hides the member text of the same name.
    const int letters = static_cast<int>(alphabet.size());
    grid_rows = (letters + grid_columns - 1) / grid_columns;

    text_spec look;
    look.width = char_dx;
    look.height = char_dy;
    look.font = script->GetGlobalString("char_font");
    look.font_size = config_int(*script, "char_size");
    look.color = color;
    letter.graphic_build(look);

    // Centres the grid across the puzzle and sets it against the bottom edge, measured from the
    // top-left corner. With a width of 400 and 6 columns of 60, grid_x is 200 - 180 = 20.
    grid_x = static_cast<float>(width) / 2 - static_cast<float>(grid_columns * key_width / 2);
    grid_y = static_cast<float>(height - grid_rows * key_height);

    highlight_pulse.time_set(kPulseSeconds);
    highlight_pulse.set_target_param(&highlight_image);
    highlight_pulse.looping_set(true);
    highlight_pulse.start();

    // Cleared first, so a configuration that names no sound doesn't keep the previous one.
    selection_sound.clear();
    const TString sound = script->GetGlobalString("selection_snd");
    if (sound.IsNotEmpty()) {
        selection_sound.load(sound, false);
    }
    flight_particles.load(kFlightParticles);
    flight_motion.time_set(kFlightSeconds);
    flight_motion.set_target_param(&flight_particles);
}

void obj_coded::alphabet_shuffle() {
    const int letters_count = static_cast<int>(alphabet.size());
    std::vector<int> order(static_cast<size_t>(letters_count));
    // Starts from every index once, so that shuffling gives each alphabet place a code of its own.
    for (int i = 0; i < letters_count; ++i) {
        order[static_cast<size_t>(i)] = i;
    }
    shuffle_indices(order);
    cipher_apply(order);
}

// Turns the solution into codes and empties the guesses. With the alphabet ABC and the order 2 0
// 1, the solution CAB gets the codes 1 2 0 and is shown as BCA.
void obj_coded::cipher_apply(const std::vector<int>& order) {
    order_ = order;
    codes.clear();
    current.clear();
    for (const TString& c : solution) {
        // A letter the alphabet holds twice takes the code of its first place.
        const auto found = std::find(alphabet.begin(), alphabet.end(), c);
        if (found != alphabet.end()) {
            codes.push_back(order[static_cast<size_t>(found - alphabet.begin())]);
            current.emplace_back();
        } else {
            // A character outside the alphabet, such as a space, is filled in from the start, so
            // it already equals the solution when the puzzle is checked.
            codes.push_back(-1);
            current.push_back(c);
        }
    }
}

// Returns false only when the cipher itself can't be used, which makes init shuffle a new one.
// cipher_apply has to run before the letters are read, because it fills codes and clears current.
bool obj_coded::state_restore() {
    const size_t count = alphabet.size();
    const int last = static_cast<int>(count) - 1;
    std::vector<int> order;
    if (count == 0 || !numbers_read(cipher, count, 0, last, order)) {
        return false;
    }
    // Each code once: two letters under one code would make the message unsolvable.
    std::vector<bool> taken(count, false);
    for (int code : order) {
        if (taken[static_cast<size_t>(code)]) {
            return false;
        }
        taken[static_cast<size_t>(code)] = true;
    }
    cipher_apply(order);
    std::vector<int> written;
    if (!numbers_read(letters, count, -1, last, written)) {
        // The cipher stands; only the letters are lost.
        return true;
    }
    for (size_t p = 0; p < codes.size(); ++p) {
        // Letters are saved per code, not per position: a 0 at index 1 writes the first alphabet
        // letter in every cell whose code is 1.
        const int letter = codes[p] >= 0 ? written[static_cast<size_t>(codes[p])] : -1;
        if (letter >= 0) {
            current[p] = alphabet[static_cast<size_t>(letter)];
        }
    }
    return true;
}

void obj_coded::state_keep() {
    std::vector<int> written(alphabet.size(), -1);
    for (size_t p = 0; p < codes.size(); ++p) {
        const int code = codes[p];
        if (code < 0) {
            continue;
        }
        // An empty guess is not in the alphabet, so its code stays at -1. Cells with equal codes
        // hold the same guess, so it doesn't matter which of them writes last.
        const auto here = std::find(alphabet.begin(), alphabet.end(), current[p]);
        if (here != alphabet.end()) {
            written[static_cast<size_t>(code)] = static_cast<int>(here - alphabet.begin());
        }
    }
    cipher = numbers_text(order_);
    letters = numbers_text(written);
}

// Fills line_ends with the position just past each line: the ends 2 and 9 mean positions 0 to 1,
// then 2 to 8. The character at a break starts the new line.
void obj_coded::lines_layout() {
    line_ends.clear();
    const int n = static_cast<int>(codes.size());
    int w = 0;
    int line_first = 0;
    // p runs up to n itself, so the width of the last character is tested too. With a width of 100
    // and cells of 30, w reaches 120 after four characters and the break is looked for at p = 4,
    // going back from position 3.
    for (int p = 0; p <= n;) {
        if (w > width) {
            // The break goes at the last position outside the alphabet on this line; the
            // line's own first position (the break before it) never counts again.
            int b = p - 1;
            while (b > line_first && codes[static_cast<size_t>(b)] != -1) {
                --b;
            }
            if (b > line_first) {
                line_ends.push_back(b);
                line_first = b;
                // Counting restarts after the break character, so its own cell is not part of w.
                w = 0;
                p = b + 1;
                continue;
            }
        } else {
            w += char_dx;
        }
        // Also reached when a word is too long and has no break yet: w stays above the width, so
        // the line ends at the next position outside the alphabet.
        ++p;
    }
    line_ends.push_back(n);
}

obj_coded::place obj_coded::place_of(int position) const {
    place at;
    for (size_t l = 0; l + 1 < line_ends.size() && position >= line_ends[l]; ++l) {
        at.line = static_cast<int>(l) + 1;
        at.first = line_ends[l];
    }
    return at;
}

void obj_coded::cell_centre(int position, float& cx, float& cy) const {
    const place at = place_of(position);
    cx = left() + (static_cast<float>(position - at.first) + 0.5f) * static_cast<float>(char_dx);
    cy = top() + (2.0f * static_cast<float>(at.line) + 1.5f) * static_cast<float>(char_dy);
}

// One graphic serves all the characters, so its colour and text are set again before each draw.
void obj_coded::letter_draw(const TString& text, int rgb, float px, float py) {
    letter.color_set(rgb);
    letter.text_set(text);
    letter.draw_at(px, py);
}

void obj_coded::draw() {
    object::draw();
    if (!visible) {
        return;
    }
    const float cdx = static_cast<float>(char_dx);
    const float cdy = static_cast<float>(char_dy);
    for (size_t p = 0; p < codes.size(); ++p) {
        const place at = place_of(static_cast<int>(p));
        const float cx = left() + static_cast<float>(char_dx / 2) +
                         static_cast<float>(static_cast<int>(p) - at.first) * cdx;
        const float cipher_y = at.line == 0
                                   ? top() + static_cast<float>(char_dy / 2)
                                   : top() + (2.0f * static_cast<float>(at.line) + 0.5f) * cdy;
        const float answer_y = top() + (2.0f * static_cast<float>(at.line) + 1.5f) * cdy;
        const int code = codes[p];
        letter_draw(code >= 0 ? alphabet[static_cast<size_t>(code)] : solution[p], color, cx,
                    cipher_y);
        if (code >= 0) {
            // The empty test comes first, so an unanswered cell is drawn blank and not as a wrong
            // guess.
            ent_texture_somnar& cell = current[p].IsEmpty()        ? blank_image
                                       : current[p] == solution[p] ? good_image
                                                                   : bad_image;
            cell.draw_at(cx, answer_y);
        }
        letter_draw(current[p], color_solution, cx, answer_y);
    }
    if (!alphabet_shown) {
        return;
    }
    // Highlights and particles are drawn before the keys, so the keys cover them where they
    // overlap.
    for (int target : flight_targets) {
        float hx = 0, hy = 0;
        cell_centre(target, hx, hy);
        highlight_image.draw_at(hx, hy);
    }
    flight_particles.draw();
    for (size_t a = 0; a < alphabet.size(); ++a) {
        const int index = static_cast<int>(a);
        const float kx =
            left() + grid_x +
            (static_cast<float>(index % grid_columns) + 0.5f) * static_cast<float>(key_width);
        const float ky =
            top() + grid_y +
            (static_cast<float>(index / grid_columns) + 0.5f) * static_cast<float>(key_height);
        key_image.draw_at(kx, ky);
        letter_draw(alphabet[a], color_alphabet, kx, ky);
    }
}

void obj_coded::click(float px, float py) {
    // Moves the point from the puzzle's centre to its top-left corner, the origin both click
    // handlers use. In a puzzle 600 wide, -300 becomes 0.
    px += static_cast<float>(width / 2);
    py += static_cast<float>(height / 2);
    if (alphabet_shown) {
        // Must run before selected is reset, since it writes to that cell. A click that misses the
        // keys still closes the alphabet.
        key_click(px, py);
        alphabet_shown = false;
        selected = -1;
    } else {
        cell_click(px, py);
    }
}

void obj_coded::key_click(float px, float py) {
    if (selected < 0 || key_width < 1 || key_height < 1) {
        return;
    }
    const int column = floor_div(px - grid_x, key_width);
    const int row = floor_div(py - grid_y, key_height);
    const int a = row * grid_columns + column;
    const int letters = static_cast<int>(alphabet.size());
    // The row test rejects points beside the grid. With 6 columns, column 6 of row 0 gives a = 6,
    // whose row is 1, and column -1 of row 1 gives a = 5, whose row is 0.
    if (a < 0 || a >= letters || row != a / grid_columns) {
        return;
    }
    const int symbol = codes[static_cast<size_t>(selected)];
    int last = -1;
    for (size_t p = 0; p < codes.size(); ++p) {
        // One guess goes to all cells with the selected cell's code, which is what lets state_keep
        // store a single letter per code.
        if (codes[p] == symbol) {
            current[p] = alphabet[static_cast<size_t>(a)];
            last = static_cast<int>(p);
        }
    }
    state_keep();
    // Equal codes stand for the same solution letter, so checking the last cell written answers
    // for them all.
    mini_sound(last >= 0 &&
               current[static_cast<size_t>(last)] == solution[static_cast<size_t>(last)]);
    solved_check();
}

void obj_coded::cell_click(float px, float py) {
    selected = -1;
    if (char_dx < 1 || char_dy < 1 || px < 0) {
        return;
    }
    const int n = static_cast<int>(codes.size());
    int first = 0;
    for (size_t l = 0; l < line_ends.size(); ++l) {
        const float row_top = (2.0f * static_cast<float>(l) + 1) * static_cast<float>(char_dy);
        if (row_top <= py && py < row_top + static_cast<float>(char_dy)) {
            const int column = floor_div(px, char_dx);
            const int position = first + column;
            // Leaves out points past the line's end, characters outside the alphabet and cells
            // already right, so a correct letter can't be overwritten by clicking it.
            if (column < line_ends[l] - first && position < n &&
                codes[static_cast<size_t>(position)] != -1 &&
                current[static_cast<size_t>(position)] != solution[static_cast<size_t>(position)]) {
                selected = position;
            }
            break;
        }
        first = line_ends[l];
    }
    if (selected < 0) {
        return;
    }
    alphabet_shown = true;
    flight_index = 0;
    flight_motion.play_set(false);
    // Collects every cell with the chosen code, the clicked one included; draw highlights them and
    // update sends the particles to them.
    flight_targets.clear();
    const int symbol = codes[static_cast<size_t>(selected)];
    for (int p = 0; p < n; ++p) {
        if (codes[static_cast<size_t>(p)] == symbol) {
            flight_targets.push_back(p);
        }
    }
    selection_sound.play();
}

void obj_coded::mini_sound(bool right) {
    // Without a board there are no default sounds to take from, so the guess stays silent.
    if (owner_board != nullptr) {
        owner_board->default_sound(right ? board::kSoundMiniGood : board::kSoundMiniBad).play();
    }
}

void obj_coded::update() {
    object::update();
    highlight_pulse.tick();
    if (!alphabet_shown) {
        return;
    }
    flight_particles.update();
    flight_motion.tick();
    // Flights run one after another: the next one starts only when the motion reports that the
    // last has completed.
    if (!flight_motion.completed) {
        return;
    }
    if (flight_index < static_cast<int>(flight_targets.size())) {
        float ox = 0, oy = 0, tx = 0, ty = 0;
        // Each flight starts from the selected cell. With the targets 3, 8 and 14 and cell 8
        // selected, the particles go from 8 to 3, 8 to 8 and 8 to 14, and are then switched off.
        cell_centre(selected, ox, oy);
        cell_centre(flight_targets[static_cast<size_t>(flight_index)], tx, ty);
        flight_motion.org_set(ox, oy);
        flight_motion.dest_set(tx, ty);
        flight_motion.start();
        ++flight_index;
        flight_particles.active_set(true);
    } else {
        flight_particles.active_set(false);
    }
}

// Called from key_click after state_keep, so the hook finds the saved texts up to date. The
// alphabet still counts as open while the hook runs, because click closes it afterwards.
void obj_coded::solved_check() {
    if (current == solution) {
        script_call(on_solve.get());
    }
}

// Fills in the whole solution and stores it before the hook, which runs here without a check, even
// if the puzzle was already solved.
void obj_coded::skip() {
    current = solution;
    state_keep();
    script_call(on_solve.get());
}

msg_skip_coded::msg_skip_coded()
    : message_kind("skip_coded", kKindObjCoded, "Skips a coded puzzle.") {
    declare({});
}
