// The debug console: the scrolling log list at the bottom of the screen with a one-line entry
// below it, in which the developer types Lua that runs at once in the game's main script.
// While it is open the keyboard belongs to it: game key tests below its level read keys as up.
#pragma once

#include <memory>

#include "game/model/roll_printer.h"
#include "game/model/ui_item.h"

class edit;

namespace KS50 {
class TScript;
}

// The key code of the console shortcut (with Shift or Ctrl held, in developer runs).
inline constexpr int kConsoleKey = 67;

class console : public ui_item, public roll_printer {
public:
    static constexpr int kKeyLevel = 10;
    static constexpr const char* kEntryPicture = "ui/debug_edit.jpg";

    // Typed code runs in `script` (null: nothing runs).
    explicit console(KS50::TScript* script);
    ~console() override;

    void layout();
    void draw() override;
    void pos_set(float px, float py) override;
    void size_set(int w, int h) override;
    void pos_corner_set(float px, float py) override;
    void active_set(bool on) override;

    edit& entry() { return *entry_; }

private:
    void PlaceEntry();

    std::unique_ptr<edit> entry_;
    int entry_height_ = 0;
    KS50::TScript* script_;
    bool raised_level_ = false;
};
