/*
 * Runs a one-line text entry frame by frame: a draw first applies the pending typing, then paints
 * the outcome. Typing edits `text` at `caret_pos`, and `shown` is rebuilt from it on each full
 * draw, as it stands or as asterisks. `setup` has to come before the first draw, as it loads the
 * pictures and builds the text block.
 */
#include "game/windows/edit.h"

#include <algorithm>

#include "core/input/key_names.h"
#include "game/model/path_helper.h"
#include "game/model/screen_metrics.h"
#include "game/windows/key_state.h"

using KS50::TString;

namespace {
// The text block's width before start-up has measured the screen (tools, tests).
constexpr int kGameWidth = 1024;
}  // namespace

edit::edit() = default;
edit::~edit() = default;

void edit::load_picture(ent_texture& picture, const TString& name) {
    // The entry also serves when the game's data lack its pictures (the console of a bare
    // developer run): it draws its text without them rather than end the run.
    if (path_helper::find(name).IsNotEmpty()) {
        picture.load_image(name);
    }
}

void edit::setup(const TString& background_name) {
    load_picture(background, background_name);
    load_picture(caret, kCaretPicture);
    int w = 0;
    int h = 0;
    background.size_get(w, h);
    text_spec look;
    const int screen_width = static_cast<int>(2 * screen_half_width);
    look.width = screen_width > 0 ? screen_width : kGameWidth;
    look.height = h;
    look.align = kAlignLeft | kAlignVCenter;
    look.font_size = kFontSize;
    text_entity.graphic_build(look);
    ent_2d::size_set(w, h);
}

// The caret moves along with the text, since a position left beyond the end of a shorter text
// would point at no character.
void edit::text_set(const TString& new_text) {
    text = new_text;
    caret_pos = text.Length();
}

void edit::pos_set(float px, float py) {
    ent_2d::pos_set(px, py);
    // The background is placed by its centre, the entry by its left end: px 100 with width 200
    // puts the centre at 200.
    background.pos_set(px + width / 2.0f, py);
    anchor_x = px;
    anchor_y = py;
}

void edit::size_set(int w, int h) {
    ent_2d::size_set(w, h);
    int own_width = 0;
    int own_height = 0;
    background.size_get(own_width, own_height);
    if (own_width > 0) {
        background.scale_xy_set(static_cast<float>(w) / own_width, 1);
    }
    text_entity.size_set(w, h);
    // A new width shifts the background's centre, so the position is applied again.
    pos_set(x, y);
}

bool edit::type_step() {
    const TString typed = key_state::get().text_take(input_level);
    const KS50::TCodePoint first = typed.IsEmpty() ? 0 : typed.CharAt(0);
    // An empty take counts as 0 and ends here without an edit. Only the first character is tested,
    // so whatever follows a control code in the same take is dropped.
    if (first < 32) {
        switch (first) {
            case KS50::kKeyBackspace:
                if (caret_pos > 0) {
                    --caret_pos;
                    text.Erase(caret_pos, 1);
                }
                break;
            case KS50::kKeyEnter:
                result = kResultEnter;
                return false;
            case KS50::kKeyEscape:
                result = kResultEscape;
                return false;
            default:
                break;
        }
        return true;
    }
    if (filter && !filter(typed)) {
        return true;
    }
    // The limit counts characters: a piece that would pass it is cut there.
    const int room = max_length - text.Length();
    // With a limit of 256 and 250 characters present, 10 typed ones leave 6. `text_set` applies no
    // limit, so the room can also be negative.
    if (room > 0) {
        const TString piece = typed.Substring(0, std::min(room, typed.Length()));
        text.Insert(caret_pos, piece);
        caret_pos += piece.Length();
    }
    return true;
}

void edit::draw() {
    if (!active || !type_step()) {
        return;
    }
    if (password) {
        shown = TString();
        for (int i = text.Length(); i > 0; --i) {
            shown.AppendChar('*');
        }
    } else {
        shown = text;
    }
    // Measures the part before the caret, then gives the same entity the whole text. Asterisks
    // match `text` one for one, so `caret_pos` cuts either form correctly.
    text_entity.text_set(shown.Substring(0, caret_pos));
    const float caret_offset = static_cast<float>(text_entity.extents_get().Width());
    background.draw();
    text_entity.text_set(shown);
    text_entity.pos_corner_set(x, y - height / 2.0f);
    text_entity.draw();
    caret.pos_set(anchor_x + caret_offset + kCaretGap, anchor_y);
    caret.draw();
    // Reached only by a full draw, so Enter or Escape stays readable until then.
    result = kResultNone;
}
