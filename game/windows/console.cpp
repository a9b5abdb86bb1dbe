/*
 * Joins a list of log lines and a one-line Lua entry into one panel. The draw pass is also the
 * input step: it draws the entry, then looks for a finished line and runs it. Opening pushes a key
 * level and captures text, closing or destroying undoes both, and `raised_level_` keeps the two in
 * step.
 */
#include "game/windows/console.h"

#include "core/script/script.h"
#include "game/windows/edit.h"
#include "game/windows/key_state.h"

console::console(KS50::TScript* script) : entry_(std::make_unique<edit>()), script_(script) {
    kind_name = "console";
}

console::~console() {
    if (raised_level_) {
        key_state::get().level_pop();
        key_state::get().text_capture_set(false);
    }
}

void console::layout() {
    entry_->input_level = kKeyLevel;
    // Setup comes before the size is read, because PlaceEntry needs the height for both position
    // and size.
    entry_->setup(kEntryPicture);
    int entry_width = 0;
    entry_->size_get(entry_width, entry_height_);
    place_at_bottom();
    PlaceEntry();
}

void console::PlaceEntry() {
    // Directly under the list and as wide as it.
    entry_->pos_set(left_x, top_y + roll_printer::height + entry_height_ / 2.0f);
    entry_->size_set(roll_printer::width, entry_height_);
}

void console::draw() {
    if (!active) {
        return;
    }
    roll_printer::draw();
    entry_->draw();
    if (entry_->result == edit::kResultEnter) {
        const KS50::TString code = entry_->text_get();
        if (script_ != nullptr && code.IsNotEmpty()) {
            script_->DoLuaString(code);
        }
        // Enter empties the entry even when there was nothing to run.
        entry_->text_clear();
    }
}

void console::pos_set(float px, float py) {
    ui_item::pos_set(px, py);
    // The item is placed by its centre, the list by its corner: (400, 300) with a size of 200 by
    // 100 puts the list at (300, 250).
    roll_printer::pos_set(px - ui_item::width / 2.0f, py - ui_item::height / 2.0f);
}

void console::size_set(int w, int h) {
    ui_item::size_set(w, h);
    roll_printer::size_set(w, h);
    PlaceEntry();
}

void console::pos_corner_set(float px, float py) {
    roll_printer::pos_set(px, py);
    PlaceEntry();
}

void console::active_set(bool on) {
    ui_item::active_set(on);
    visible_set(on);
    entry_->active_set(on);
    // Opening twice pushes one level, and closing a console that is not open pops none.
    if (on && !raised_level_) {
        key_state::get().level_push(kKeyLevel);
        key_state::get().text_capture_set(true);
        raised_level_ = true;
    } else if (!on && raised_level_) {
        key_state::get().level_pop();
        key_state::get().text_capture_set(false);
        raised_level_ = false;
    }
}
