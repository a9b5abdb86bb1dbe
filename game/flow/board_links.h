// What the board needs of the window layer, which lies above the flow: the game window it
// pauses, the pointer tooltip, the debug menu bar and the keyboard. The board reaches them
// only through these interfaces; the game's start-up installs the window layer's answers.
// Until then (and in tests of the flow alone) every answer is "none": no game window, a
// tooltip that draws nothing, no menu bar, no key pressed.
#pragma once

#include <memory>

#include "core/text/string.h"
#include "game/model/menu_callback.h"

class ent_container;

namespace KS50 {
class TScript;
class TWindow;
}  // namespace KS50

// The pointer tooltip of the board. The base is the least one: it never shows a tip.
class board_tooltip {
public:
    virtual ~board_tooltip() = default;
    virtual void update() {}
    virtual void draw(float /*x*/, float /*y*/) {}
    // Hides the tip at once, without a fade.
    virtual void hide() {}
    virtual void enabled_set(bool on) { enabled = on; }

    bool enabled = true;
};

class board_window_links {
public:
    virtual ~board_window_links() = default;

    // The links start-up installed, or the default ones.
    static board_window_links& get();
    // Not owned; null puts the default back.
    static void set(board_window_links* links);

    // The window named "game_window" below the root window when it is a game window.
    virtual KS50::TWindow* game_window_find() { return nullptr; }
    virtual void game_window_pause(KS50::TWindow* /*window*/, bool /*paused*/) {}
    // The frame time of the game window's last draw (0 while it is paused); without such a
    // window the game-wide frame time.
    virtual float game_window_frame_time(KS50::TWindow* window);
    // The tooltip over the entity layer, its settings loaded from the script.
    virtual std::unique_ptr<board_tooltip> tooltip_make(ent_container& /*layer*/,
                                                        KS50::TScript& /*script*/) {
        return std::make_unique<board_tooltip>();
    }

    // The debug menu bar; every call does nothing without one.
    virtual bool menu_bar_exists() { return false; }
    // The bar owns the callback from here on.
    virtual void menu_add(const KS50::TString& /*title*/, std::unique_ptr<menu_callback>) {}
    virtual void menu_remove(const KS50::TString& /*title*/) {}
    // The columns "Utils" and "Macros".
    virtual void debug_menus_create(KS50::TScript& /*script*/) {}
    virtual void macros_menu_build(const KS50::TString& /*scene*/) {}
    // Removes "Utils" and "Macros".
    virtual void debug_menus_remove() {}
    virtual void menu_bar_attach(ent_container& /*layer*/) {}

    // While a video window plays, the board neither steps nor draws.
    virtual bool video_playing() { return false; }
    // Whether the key is down with one of the two lowest key flags set (the debug shortcuts).
    virtual bool debug_key_down(int /*key_code*/) { return false; }
};
